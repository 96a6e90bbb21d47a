#include "replay.h"

#include <string>

#include "platform/keys.h"
#include "platform/memory/memory_machine.h"
#include "platform/posix/posix_video.h"
#include "platform/us_keyboard.h"
#include "sample_file.h"
#include "shell/program.h"

namespace dz::replay {

namespace {

class Keys {
 public:
  Keys& text(std::string_view typed) {
    for (std::uint16_t code : typingKeys(typed)) codes.push_back(code);
    return *this;
  }
  Keys& key(std::uint16_t code, int times = 1) {
    codes.insert(codes.end(), static_cast<std::size_t>(times), code);
    return *this;
  }
  std::vector<std::uint16_t> codes;
};

KeyRun mainMenu() {
  return {"main menu, keys that do nothing",
          Keys().text("q9Z").key(key::kF1).key(key::kDown).text("0").codes};
}

KeyRun printerCodes() {
  Keys k;
  k.text("1").key(key::kDown, 4).key(key::kUp, 4).key(key::kEnd).key(key::kHome);
  k.text("h").key(key::kEsc);
  k.key(key::kEnter).text("1B 40 1B 45").key(key::kLeft, 3).key(key::kRight, 2);
  k.key(key::kBackspace, 2).text("46").key(key::kEnter);
  k.text("e").text("1234").key(key::kEnter).key(key::kEnter);  // refused, then dismissed
  k.text("1B,45").key(key::kEnter);
  k.key(key::kDown).key(key::kEnter).text("1B 2D 001").key(key::kEnter);
  k.key(key::kEnter).text("027/045/000").key(key::kHome, 1);
  k.text("s");
  return {"printer codes: selection, help, fields", k.codes};
}

KeyRun macros() {
  Keys k;
  k.text("2").key(key::kDown, 9).key(key::kHome).key(key::kEnd).key(key::kUp, 3);
  k.text("h").key(key::kEnter);
  k.key(key::kHome).key(key::kEnter).text("cd \\tolvane\\work");
  k.key(key::kLeft, 5).key(key::kIns).text("old").key(key::kIns);
  k.key(key::kCtrlLeft, 2).key(key::kCtrlRight).key(key::kBackspace, 3).key(key::kDel, 2);
  k.key(key::kEnd).key(key::kDown).key(key::kEnter).text("copy *.txt a:");
  k.key(key::kCtrlHome).text("dir /w /p").key(key::kEnter);
  k.key(key::kDown, 2).text("e").text("format b: /s").key(key::kCtrlLeft, 3);
  k.key(key::kCtrlBackspace).key(key::kCtrlEnd).key(key::kEsc);
  k.text("x").text("q").text("n");
  return {"macros: selection, help, editing texts", k.codes};
}

KeyRun preferences() {
  Keys k;
  k.text("3").text("1").text("ddd").key(key::kEnter);
  k.text("2").text("ovov").text("q").key(key::kEsc);
  k.text("3").text("sbsbs").key(key::kEnter);
  k.text("7").text("x").text("q").text("y");
  return {"preferences: three screens, save prompt", k.codes};
}

Keys& walk(Keys& k, bool backgrounds) {
  k.key(key::kRight, 15);
  if (backgrounds) k.key(key::kDown, 7);
  k.key(key::kLeft, 15);
  if (backgrounds) k.key(key::kUp, 7);
  return k;
}

KeyRun colors() {
  Keys k;
  k.text("4").text("1").text("h").key(key::kEnter);
  for (char window : std::string_view("2345")) {
    k.text(std::string_view(&window, 1));
    walk(k, true).text("n");
    walk(k, false).text("e");
    walk(k, false);
    if (window == '5') walk(k.text("d"), true);
    k.key(window == '3' ? key::kEsc : key::kEnter);
  }
  k.text("s");
  return {"colours: matrix walks in every window", k.codes};
}

KeyRun transfer() {
  Keys k;
  k.text("c").text("a:\\none.com").key(key::kEnter).key(key::kEnter);
  k.text("a:\\tl.com").key(key::kEnter).text("y").text("yny").key(key::kEnter);
  k.key(key::kAltX);
  return {"settings transfer, then Alt-X", k.codes};
}

}  // namespace

std::vector<KeyRun> keyRuns() {
  return {mainMenu(), printerCodes(), macros(), preferences(), colors(), transfer()};
}

namespace {

using posix::PosixVideo;

void bringUpToDate(PosixVideo& video, Painting painting) {
  if (painting == Painting::FullRepaint) {
    video.repaint(true);
  } else {
    video.flush();
  }
}

struct Flushes {
  PosixVideo& video;
  Painting painting;
  const Hooks& hooks;
  std::size_t keysRead = 0;

  void report(bool bell) const {
    if (hooks.flushed) hooks.flushed(video.image(), keysRead, bell);
  }
};

// The posix video as the program sees it; a bell is a flush too.
class ReplayVideo final : public Video {
 public:
  explicit ReplayVideo(Flushes& flushes) : flushes_(flushes), video_(flushes.video) {}

  std::uint16_t crtPort() const override { return video_.crtPort(); }
  void setCursorShape(std::uint8_t start, std::uint8_t end) override {
    video_.setCursorShape(start, end);
  }
  void setCursor(ScreenPos pos) override { video_.setCursor(pos); }
  ScreenPos cursor() const override { return video_.cursor(); }
  void blank(ScreenPos topLeft, ScreenPos bottomRight, std::uint8_t attr) override {
    video_.blank(topLeft, bottomRight, attr);
  }
  void writeChars(ScreenPos pos, std::uint8_t ch, std::uint8_t attr, std::uint16_t n) override {
    video_.writeChars(pos, ch, attr, n);
  }
  Cell cell(ScreenPos pos) const override { return video_.cell(pos); }
  void setAttribute(ScreenPos pos, std::uint8_t attr) override { video_.setAttribute(pos, attr); }
  void bell() override {
    if (flushes_.painting == Painting::FullRepaint) video_.repaint(true);
    video_.bell();
    flushes_.report(true);
  }

 private:
  Flushes& flushes_;
  PosixVideo& video_;
};

struct FirstFrameShown {};

// Scripted keys; like the real keyboard, waiting for one brings the terminal up to date.
class ReplayKeyboard final : public Keyboard {
 public:
  ReplayKeyboard(MemoryKeyboard& keys, Flushes& flushes, bool firstFrameOnly)
      : keys_(keys), flushes_(flushes), firstFrameOnly_(firstFrameOnly) {}

  void flush() override { keys_.flush(); }
  std::uint16_t waitKey(std::span<const std::uint16_t> heardUnseen) override {
    bringUpToDate(flushes_.video, flushes_.painting);
    flushes_.report(false);
    if (firstFrameOnly_) throw FirstFrameShown{};
    std::uint16_t key = keys_.waitKey(heardUnseen);
    ++flushes_.keysRead;
    return key;
  }

 private:
  MemoryKeyboard& keys_;
  Flushes& flushes_;
  bool firstFrameOnly_;
};

// D: current at \UTIL with the TL.COM to configure; A:\TL.COM a 2.50 file to copy from.
void prepareDrives(MemoryDos& dos) {
  dos.setCurrentDirectory('A', "");
  dos.setCurrentDirectory('D', "UTIL");
  dos.setCurrentDrive('D');
  dos.addFile("D:\\UTIL\\TL.COM", *sample::buildSampleFile("3.00"));
  dos.addFile("A:\\TL.COM", *sample::buildSampleFile("2.50"));
}

}  // namespace

int run(const std::vector<KeyRun>& runs, Painting painting, const Hooks& hooks,
        const TerminalModel& terminal, bool firstFrameOnly) {
  MemoryKeyboard keys;
  for (const KeyRun& r : runs) {
    for (std::uint16_t k : r.keys) keys.press(k);
  }
  MemoryDos dos;
  prepareDrives(dos);
  bool naive = painting == Painting::FullRepaint;
  PosixVideo video(
      posix::ColorMode::Ansi16,
      [&hooks](std::string_view bytes) {
        if (hooks.output) hooks.output(bytes);
      },
      naive ? posix::TerminalAbilities{} : terminal.can, [rows = terminal.rows] { return rows; });
  video.setSynchronizedOutput(!naive && terminal.synchronizedOutput);
  Flushes flushes{video, painting, hooks};
  ReplayVideo replayVideo(flushes);
  ReplayKeyboard keyboard(keys, flushes, firstFrameOnly);
  Machine machine{replayVideo, keyboard, dos};
  int status = 0;
  try {
    status = runDudazavu(machine, std::nullopt).status;
  } catch (const FirstFrameShown&) {
    return 0;
  } catch (const KeysExhausted&) {
    return -1;
  }
  // Keys left over mean the script lost step with the program.
  if (keys.keysLeft() != 0 && status == 0) status = -1;
  bringUpToDate(video, painting);
  flushes.report(false);
  return status;
}

}  // namespace dz::replay
