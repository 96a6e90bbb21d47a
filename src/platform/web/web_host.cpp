// The browser host: the page's canvas and keys, the files the user opened as drive C:.
#include <emscripten.h>

#include "platform/cp437.h"
#include "platform/host.h"
#include "platform/web/web_machine.h"

// clang-format off
EM_JS(int, dz_monochrome, (), { return Module.dz.monochrome() ? 1 : 0; });
EM_JS(int, dz_text_size, (const char* name), {
  const text = Module.dz.text(UTF8ToString(name));
  return text === undefined ? -1 : lengthBytesUTF8(text);
});
EM_JS(void, dz_text, (const char* name, char* out, int capacity), {
  stringToUTF8(Module.dz.text(UTF8ToString(name)), out, capacity);
});
// clang-format on

namespace dz::host {

std::vector<std::string> arguments(int argc, char** argv) {
  return {argv, argv + argc};
}

DriveSetup driveSetup(const std::vector<std::string>& driveOptions) {
  DriveSetup setup;
  if (!driveOptions.empty())
    setup.refusal = "--drive is not for the page: its drive C: is what it opened";
  return setup;
}

std::unique_ptr<RunningMachine> start(std::string& /*whyNot*/, const DriveMap& /*drives*/) {
  return std::make_unique<web::WebMachine>(dz_monochrome() ? kMonoCrtPort : kColorCrtPort);
}

std::unique_ptr<Dos> files(const DriveMap& /*drives*/) {
  return std::make_unique<web::WebDos>();
}

std::optional<std::string> hostPathOf(std::string_view /*dosPath*/, const DriveMap& /*drives*/) {
  return std::nullopt;  // the page shows DOS paths only
}

std::optional<std::string> readTextFile(const std::string& path, std::string& whyNot) {
  int size = dz_text_size(path.c_str());
  if (size < 0) {
    whyNot = "the page has no such file";
    return std::nullopt;
  }
  if (static_cast<std::size_t>(size) > kTextFileLimit) {
    whyNot = "too large for a settings file";
    return std::nullopt;
  }
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  dz_text(path.c_str(), text.data(), size + 1);
  text.resize(static_cast<std::size_t>(size));
  return text;
}

bool writeTextFile(const std::string& /*path*/, std::string_view /*text*/, bool /*replace*/,
                   std::string& whyNot) {
  whyNot = "the page offers the settings text as a download instead";
  return false;
}

bool sameHostFile(const std::string& /*a*/, const std::string& /*b*/) {
  return false;
}

int runKeyTest() {
  return 1;
}

HelpText helpText() {
  return {
      .paths =
          "file TL.COM, in place. The page shows the TL.COM it opened as C:\\TL.COM, and\n"
          "each folder it opened as a directory of C:.\n",
      .keyTest = "  --keys             not in the page\n",
      .host = "Keys: in the main menu, Alt-X, F10 or Ctrl-C leaves.\n",
  };
}

}  // namespace dz::host

// The page draws each character byte as its code page 437 glyph, from the program's one table.
extern "C" EMSCRIPTEN_KEEPALIVE int dz_glyph(int byte) {
  return static_cast<int>(dz::cp437::kGlyphs[static_cast<std::size_t>(byte & 0xFF)]);
}
