#include "lower_bound.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>

#include "platform/cp437.h"

namespace dz::bench {

namespace {

using posix::ScreenImage;

constexpr std::uint32_t kBlank = 0x1000000;
constexpr std::uint32_t kUnknown = 0xFFFFFFFF;  // what an unknown terminal shows: never a cell

using Looks = std::array<std::uint32_t, kScreenRows * kScreenCols>;

Looks looksOf(const ScreenImage& image) {
  Looks looks;
  for (std::size_t i = 0; i < looks.size(); ++i) looks[i] = lookOf(image.cells[i]);
  return looks;
}

bool isBlank(std::uint32_t look) {
  return look != kUnknown && (look & kBlank) != 0;
}
// An erase leaves a blank in the background in force, never blinking.
bool erasable(std::uint32_t look) {
  return isBlank(look) && (look & 0x80) == 0;
}
std::size_t glyphBytes(std::uint32_t look) {
  if (isBlank(look)) return 1;
  std::string utf8;
  cp437::appendUtf8(utf8, static_cast<char32_t>(look >> 8));
  return utf8.size();
}

// The fewest bytes of glyphs, repeats, erases and cursor steps that bring the cells from
// `before` to `after`, by a walk over the cells in reading order. The walk's state is what
// the terminal shows below the walk and how the last cell was reached. What it shows is the
// frame before, or one blank left by an erase to the end of the screen; where rows may move
// (`moved`), each row may start from any row of the frame before, or from a blank, as a row
// moved or opened by a scroll, IL or DL shows it.
enum Reached { kGap, kPrinted, kRepeated, kErasedOne, kErasedMore, kErasedToEnd, kReached };

std::size_t cellsBound(const Looks& before, const Looks& after, bool moved) {
  constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max() / 4;
  // The frame before (only its own rows unless rows may move), then a blank in each of the
  // 8 backgrounds.
  const int rowBases = moved ? kScreenRows : 1;
  const int bases = rowBases + 8;
  using Costs = std::array<std::size_t, kReached>;
  std::array<Costs, kScreenRows + 8> now;
  for (auto& base : now) base.fill(kNever);
  for (int b = 0; b < rowBases; ++b) now[static_cast<std::size_t>(b)][kGap] = 0;
  for (int g = 0; g < 8; ++g) now[static_cast<std::size_t>(rowBases + g)][kGap] = 4;  // CSI 2 J
  std::array<bool, kScreenRows * kScreenCols + 1> sameToRowEnd{};
  for (int i = kScreenRows * kScreenCols - 1; i >= 0; --i) {
    bool rowEnd = i % kScreenCols == kScreenCols - 1;
    sameToRowEnd[static_cast<std::size_t>(i)] =
        rowEnd || (after[static_cast<std::size_t>(i) + 1] == after[static_cast<std::size_t>(i)] &&
                   sameToRowEnd[static_cast<std::size_t>(i) + 1]);
  }
  for (std::size_t i = 0; i < after.size(); ++i) {
    int row = static_cast<int>(i) / kScreenCols;
    int col = static_cast<int>(i) % kScreenCols;
    std::uint32_t want = after[i];
    if (moved && col == 0) {
      // A row starts from whichever row or blank serves it best.
      for (int k = 0; k < kReached; ++k) {
        std::size_t least = kNever;
        for (int b = 0; b < bases; ++b) {
          least = std::min(least, now[static_cast<std::size_t>(b)][static_cast<std::size_t>(k)]);
        }
        for (int b = 0; b < bases; ++b) {
          now[static_cast<std::size_t>(b)][static_cast<std::size_t>(k)] = least;
        }
      }
    }
    // An erase to the end of the screen (CSI J) before this cell, from wherever the walk is.
    std::size_t fromAnywhere = kNever;
    for (int b = 0; b < bases; ++b) {
      for (int k = 0; k < kReached; ++k) {
        bool goesOn = k == kPrinted || k == kRepeated;
        fromAnywhere =
            std::min(fromAnywhere, now[static_cast<std::size_t>(b)][static_cast<std::size_t>(k)] +
                                       (goesOn ? 0 : 1));
      }
    }
    for (int g = 0; g < 8; ++g) {
      std::size_t& erased = now[static_cast<std::size_t>(rowBases + g)][kGap];
      erased = std::min(erased, fromAnywhere + 3);
    }
    std::array<Costs, kScreenRows + 8> next;
    for (auto& base : next) base.fill(kNever);
    for (int b = 0; b < bases; ++b) {
      int from = moved ? b : row;
      std::uint32_t shown = b < rowBases
                                ? before[static_cast<std::size_t>(from * kScreenCols + col)]
                                : kBlank | static_cast<std::uint32_t>((b - rowBases) << 4);
      bool unchanged = want == shown;
      auto& to = next[static_cast<std::size_t>(b)];
      auto relax = [&to](Reached k, std::size_t cost) { to[k] = std::min(to[k], cost); };
      for (int k = 0; k < kReached; ++k) {
        std::size_t cost = now[static_cast<std::size_t>(b)][static_cast<std::size_t>(k)];
        if (cost >= kNever) continue;
        bool goesOn = k == kPrinted || k == kRepeated;
        std::size_t step = goesOn ? 0 : 1;  // any cursor move takes a byte at least
        bool sameAsLast = i > 0 && after[i - 1] == want;
        if (unchanged) relax(kGap, cost);
        relax(kPrinted, cost + glyphBytes(want) + step);
        // A repeat (CSI b) goes on from the glyph before it, or repeats one written elsewhere.
        if (goesOn && sameAsLast) relax(kRepeated, cost + (k == kPrinted ? 3 : 0));
        relax(kRepeated, cost + 3 + step);
        if (!erasable(want)) continue;
        // Erases (CSI X, CSI K) leave the cursor where they start.
        relax(kErasedOne, cost + 3 + step);
        if ((k == kErasedOne || k == kErasedMore) && col > 0 && sameAsLast) {
          relax(kErasedMore, cost + (k == kErasedOne ? 1 : 0));
        }
        if (sameToRowEnd[i]) relax(kErasedToEnd, cost + 3 + step);
        if (k == kErasedToEnd && col > 0) relax(kErasedToEnd, cost);
      }
    }
    now = next;
  }
  std::size_t best = kNever;
  for (int b = 0; b < bases; ++b) {
    const Costs& base = now[static_cast<std::size_t>(b)];
    best = std::min(best, *std::min_element(base.begin(), base.end()));
  }
  // The cursor may stand where the first of them starts.
  return best > 0 ? best - 1 : 0;
}

// Every rendition that a changed glyph needs is set at least once, and every background of
// changed blanks not among them; but the one in force may do for one of them. Setting a
// rendition takes CSI 5 m at the least, one with no blink CSI 25 m, CSI 3x m and the like.
// Where rows may move, a cell that some row of the frame before shows in its column may come
// with that row and needs nothing.
std::size_t colours(const Looks& was, const Looks& is, bool moved) {
  std::array<bool, 256> style{};
  std::array<bool, 16> ground{};  // background and blink
  for (std::size_t i = 0; i < is.size(); ++i) {
    bool shown = is[i] == was[i];
    for (std::size_t other = i % kScreenCols; moved && !shown && other < was.size();
         other += kScreenCols) {
      shown = is[i] == was[other];
    }
    if (shown) continue;
    if (isBlank(is[i])) {
      ground[(is[i] >> 4) & 0x0F] = true;
    } else {
      style[is[i] & 0xFF] = true;
    }
  }
  std::size_t total = 0, most = 0;
  for (int attr = 0; attr < 256; ++attr) {
    if (!style[static_cast<std::size_t>(attr)]) continue;
    std::size_t cost = (attr & 0x80) != 0 ? 4 : 5;
    total += cost;
    most = std::max(most, cost);
    ground[static_cast<std::size_t>(attr >> 4)] = false;
  }
  for (bool needed : ground) {
    if (!needed) continue;
    total += 4;
    most = std::max<std::size_t>(most, 4);
  }
  return total - most;
}

}  // namespace

std::uint32_t lookOf(Cell cell) {
  char32_t glyph = cp437::kGlyphs[cell.ch];
  if (glyph == U' ') return kBlank | (cell.attr & 0xF0u);
  return static_cast<std::uint32_t>(glyph) << 8 | cell.attr;
}

std::size_t LowerBound::frame(const ScreenImage* before, const ScreenImage& after) {
  Looks was;
  was.fill(kUnknown);
  if (before != nullptr) was = looksOf(*before);
  Looks is = looksOf(after);
  std::size_t cells = cellsBound(was, is, false);
  std::size_t least = cells + colours(was, is, false);
  // Rows that the terminal shows elsewhere, whole or in part, may be moved there, by one byte
  // at least (a line feed on the last row scrolls them all).
  if (before != nullptr) {
    std::size_t movedCells = 1 + cellsBound(was, is, true);
    std::size_t moved = movedCells + colours(was, is, true);
    if (moved < least) {
      least = moved;
      cells = movedCells;
    }
  }
  // The cursor shown or hidden (CSI ? 25 h/l), its shape (CSI n SP q), and a step to it when
  // nothing else was written.
  bool visible = after.cursor.row < kScreenRows && after.cursor.col < kScreenCols &&
                 after.look != posix::CursorLook::Hidden;
  if (before != nullptr && visible != visible_) least += 6;
  if (visible && shape_ && *shape_ != after.look) least += 5;
  if (visible && cells == 0 && before != nullptr && before->cursor != after.cursor) least += 1;
  visible_ = visible;
  if (visible) shape_ = after.look;
  return least;
}

}  // namespace dz::bench
