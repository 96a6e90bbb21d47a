// replay_bench: what a key costs on the terminal. Replays scripted key runs over every editor
// on a sample 3.00 TL.COM, with the real renderer writing into memory, and prints side by side
// the bytes per key of our renderer, of a full repaint at every flush and of the lower bound,
// the processor time per key, and the start-up to the first complete frame.
//
// The bound is the least that any sequence of glyphs, repeats, erases, row moves, cursor steps
// and renditions can write to bring the terminal from one flush to the next; the README says
// why it holds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "lower_bound.h"
#include "platform/cp437.h"
#include "platform/posix/renderer.h"
#include "replay.h"

namespace dz::bench {
namespace {

using posix::Renderer;
using posix::ScreenImage;
using replay::KeyRun;
using replay::Painting;

constexpr posix::ColorMode kMode = posix::ColorMode::Ansi16;

// The terminal's side of a replay, flush by flush.
struct Frame {
  ScreenImage image;
  std::size_t keysRead = 0;  // keys taken by the program before this flush
  std::size_t bytes = 0;     // what this flush wrote, the bell included
  bool bell = false;
};

struct Recording {
  std::vector<Frame> frames;
  int status = 0;
  std::size_t synchronized = 0;  // writes wrapped in synchronized output
};

Recording record(const std::vector<KeyRun>& runs, Painting painting) {
  Recording recording;
  std::size_t pending = 0;
  replay::Hooks hooks;
  hooks.output = [&](std::string_view bytes) {
    pending += bytes.size();
    if (bytes.starts_with("\x1b[?2026h")) ++recording.synchronized;
  };
  hooks.flushed = [&](const ScreenImage& image, std::size_t keysRead, bool bell) {
    recording.frames.push_back({image, keysRead, pending, bell});
    pending = 0;
  };
  recording.status = replay::run(runs, painting, hooks);
  return recording;
}

// --- what an echo needs ---

int digits(int n) {
  return n >= 100 ? 3 : n >= 10 ? 2 : 1;
}

std::size_t absoluteMoveBytes(int row, int col) {
  if (row == 0 && col == 0) return 3;                                  // CSI H
  if (col == 0) return static_cast<std::size_t>(3 + digits(row + 1));  // CSI r H
  return static_cast<std::size_t>(4 + digits(row + 1) + digits(col + 1));
}

// The shortest SGR from one attribute to another in the 16 ANSI colours: only the parts that
// differ, or a reset and everything; from an unknown rendition only the latter.
std::size_t colourChangeBytes(std::optional<std::uint8_t> from, std::uint8_t to) {
  bool blinks = (to & 0x80) != 0;
  std::size_t full = 10 + (blinks ? 2 : 0);  // CSI 0;3f;4b[;5] m
  if (!from) return full;
  std::size_t params = 0, chars = 0;
  if ((*from & 0x0F) != (to & 0x0F)) ++params, chars += 2;
  if ((*from & 0x70) != (to & 0x70)) ++params, chars += 2;
  if ((*from & 0x80) != (to & 0x80)) ++params, chars += blinks ? 1 : 2;
  if (params == 0) return 0;
  return std::min(full, 3 + chars + params - 1);
}

// What echoing one key costs at best, for a key that changes nothing else: the glyph, its
// colour and the step back onto the cell; nothing at all when the cell already shows it.
std::optional<std::size_t> echoOnlyNeed(const ScreenImage& before, const ScreenImage& after,
                                        std::optional<std::uint8_t> attrInForce) {
  if (before.cursor != after.cursor || before.look != after.look) return std::nullopt;
  std::optional<std::size_t> need = 0;
  for (int row = 0; row < kScreenRows; ++row) {
    for (int col = 0; col < kScreenCols; ++col) {
      const Cell& was = before.at(row, col);
      const Cell& is = after.at(row, col);
      if (was == is) continue;
      bool atCursor = row == after.cursor.row && col == after.cursor.col;
      if (!atCursor || *need != 0) return std::nullopt;
      need = cp437::glyphUtf8(is.ch).size() + colourChangeBytes(attrInForce, is.attr) +
             (col + 1 < kScreenCols ? 1 : absoluteMoveBytes(row, col));
    }
  }
  return need;
}

// --- timing ---

double cpuSeconds() {
  return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// Processor time of the renderer alone over the recorded flushes after the first.
double rendererSecondsPerKey(const std::vector<Frame>& frames, Painting painting,
                             std::size_t keys) {
  double spent = 0;
  int rounds = 0;
  std::size_t written = 0;
  while (spent < 0.5 || rounds < 3) {
    Renderer renderer(kMode, painting == Painting::Differences ? replay::kXtermLike.can
                                                               : posix::TerminalAbilities{});
    written += renderer.update(frames.front().image).size();
    double start = cpuSeconds();
    for (std::size_t i = 1; i < frames.size(); ++i) {
      if (painting == Painting::FullRepaint) renderer.invalidate();
      written += renderer.update(frames[i].image).size();
    }
    spent += cpuSeconds() - start;
    ++rounds;
  }
  if (written == 0) std::puts("");  // keeps the work observable
  return spent / rounds / static_cast<double>(keys);
}

// Processor time of the whole program with its rendering, per key.
double programSecondsPerKey(const std::vector<KeyRun>& runs, Painting painting, std::size_t keys) {
  double spent = 0;
  int rounds = 0;
  std::size_t written = 0;
  replay::Hooks hooks;
  hooks.output = [&written](std::string_view bytes) { written += bytes.size(); };
  while (spent < 0.5 || rounds < 3) {
    double start = cpuSeconds();
    (void)replay::run(runs, painting, hooks);
    spent += cpuSeconds() - start;
    ++rounds;
  }
  if (written == 0) std::puts("");
  return spent / rounds / static_cast<double>(keys);
}

// Wall time from the start of the program to its first complete frame, the median of many.
double startUpSeconds(const std::vector<KeyRun>& runs) {
  std::vector<double> times;
  replay::Hooks hooks;
  for (int i = 0; i < 201; ++i) {
    auto start = std::chrono::steady_clock::now();
    (void)replay::run(runs, Painting::Differences, hooks, replay::kXtermLike, true);
    times.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::nth_element(times.begin(), times.begin() + 100, times.end());
  return times[100];
}

// --- the report ---

struct Totals {
  std::size_t keys = 0;
  std::size_t ours = 0;
  std::size_t full = 0;
  std::size_t bound = 0;
};

double perKey(std::size_t bytes, std::size_t keys) {
  return keys == 0 ? 0.0 : static_cast<double>(bytes) / static_cast<double>(keys);
}

std::string ratio(std::size_t over, std::size_t under, const char* format) {
  if (under == 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, format, static_cast<double>(over) / static_cast<double>(under));
  return text;
}

void printRow(const char* name, const Totals& t) {
  std::printf("  %-42s %5zu %9.1f %9.1f %9.1f %9s %9s\n", name, t.keys, perKey(t.bound, t.keys),
              perKey(t.ours, t.keys), perKey(t.full, t.keys),
              ratio(t.ours, t.bound, "%.2f").c_str(), ratio(t.full, t.ours, "%.1f").c_str());
}

int report() {
  const std::vector<KeyRun> runs = replay::keyRuns();
  const Recording ours = record(runs, Painting::Differences);
  const Recording full = record(runs, Painting::FullRepaint);
  if (ours.status != 0 || full.status != 0 || ours.frames.size() != full.frames.size()) {
    std::fprintf(stderr, "replay_bench: the key runs and the program lost step\n");
    return 2;
  }

  // Each flush is charged to the key that led to it; the first one is the start-up.
  std::vector<Totals> perRun(runs.size());
  std::vector<std::size_t> runOfKey;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    perRun[r].keys = runs[r].keys.size();
    runOfKey.insert(runOfKey.end(), runs[r].keys.size(), r);
  }
  LowerBound bound;
  std::size_t startUpBound = bound.frame(nullptr, ours.frames[0].image);
  std::size_t echoKeys = 0, echoExcess = 0, underBound = 0;
  std::optional<std::uint8_t> lastDrawn;  // the rendition of the last cell drawn, as a guess
  for (std::size_t i = 1; i < ours.frames.size(); ++i) {
    const Frame& frame = ours.frames[i];
    const ScreenImage& before = ours.frames[i - 1].image;
    Totals& t = perRun[runOfKey[frame.keysRead - 1]];
    t.ours += frame.bytes;
    t.full += full.frames[i].bytes;
    std::size_t least = bound.frame(&before, frame.image) + (frame.bell ? 1 : 0);
    t.bound += least;
    if (frame.bytes < least) ++underBound;
    if (auto need = echoOnlyNeed(before, frame.image, lastDrawn)) {
      ++echoKeys;
      *need += frame.bell ? 1 : 0;
      if (frame.bytes > *need) echoExcess += frame.bytes - *need;
    }
    for (std::size_t c = 0; c < frame.image.cells.size(); ++c) {
      if (lookOf(frame.image.cells[c]) != lookOf(before.cells[c])) {
        lastDrawn = frame.image.cells[c].attr;
      }
    }
  }

  Totals all;
  for (const Totals& t : perRun) {
    all.keys += t.keys;
    all.ours += t.ours;
    all.full += t.full;
    all.bound += t.bound;
  }

  std::printf("Replay of %zu keys on a sample 3.00 TL.COM, 16 ANSI colours\n\n", all.keys);
  std::printf("  %-42s %5s %9s %9s %9s %9s %9s\n", "bytes per key", "keys", "bound", "ours", "full",
              "ours/bd", "full/ours");
  for (std::size_t r = 0; r < runs.size(); ++r) printRow(runs[r].name, perRun[r]);
  printRow("all keys", all);

  const std::size_t keys = all.keys;
  std::printf("\n  processor time per key          ours     full repaint\n");
  std::printf("    renderer                 %8.2f us  %8.2f us\n",
              1e6 * rendererSecondsPerKey(ours.frames, Painting::Differences, keys),
              1e6 * rendererSecondsPerKey(ours.frames, Painting::FullRepaint, keys));
  std::printf("    program and renderer     %8.2f us  %8.2f us\n",
              1e6 * programSecondsPerKey(runs, Painting::Differences, keys),
              1e6 * programSecondsPerKey(runs, Painting::FullRepaint, keys));
  std::printf(
      "\n  start-up to the first complete frame: %.1f us (median of 201), %zu bytes "
      "(bound %zu)\n",
      1e6 * startUpSeconds(runs), ours.frames[0].bytes, startUpBound);
  std::printf(
      "  keys that change nothing but their echo: %zu, bytes beyond what the echo "
      "needs: %zu\n",
      echoKeys, echoExcess);
  std::printf(
      "  flushes wrapped in synchronized output: %zu, their marks counted in ours: %zu bytes\n",
      ours.synchronized, ours.synchronized * 16);

  const double overBound = static_cast<double>(all.ours) / static_cast<double>(all.bound);
  const double underFull = static_cast<double>(all.full) / static_cast<double>(all.ours);
  const bool met = underBound == 0 && underFull >= 10.0 && echoExcess == 0;
  std::printf(
      "\n  targets: no flush under the bound (%zu are; ours/bound %.2f), full/ours %.1f >= 10, "
      "echo-only keys exact: %s\n",
      underBound, overBound, underFull, met ? "met" : "NOT MET");
  return met ? 0 : 1;
}

}  // namespace
}  // namespace dz::bench

int main() {
  return dz::bench::report();
}
