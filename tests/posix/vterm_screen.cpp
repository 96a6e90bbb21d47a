#include "vterm_screen.h"

#include <vterm.h>

#include <cstdio>
#include <string>

#include "platform/cp437.h"

namespace dz::test {

namespace {

Colour colourOf(const VTermColor& c, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return {};
  if (VTERM_COLOR_IS_INDEXED(&c)) return indexed(c.indexed.idx);
  return rgb(static_cast<std::uint32_t>(c.rgb.red << 16 | c.rgb.green << 8 | c.rgb.blue));
}

int onProperty(VTermProp prop, VTermValue* value, void* self) {
  static_cast<VtScreen*>(self)->noteProperty(prop, value->number);
  return 1;
}

int onBell(void* self) {
  static_cast<VtScreen*>(self)->noteBell();
  return 1;
}

const VTermScreenCallbacks kCallbacks = [] {
  VTermScreenCallbacks callbacks{};
  callbacks.settermprop = onProperty;
  callbacks.bell = onBell;
  return callbacks;
}();

}  // namespace

Colour indexed(int index) {
  return {Colour::Kind::Indexed, index, 0};
}
Colour rgb(std::uint32_t value) {
  return {Colour::Kind::Rgb, 0, value};
}

std::string describe(const Colour& c) {
  char text[32];
  switch (c.kind) {
    case Colour::Kind::Default:
      return "default";
    case Colour::Kind::Indexed:
      std::snprintf(text, sizeof text, "index %d", c.index);
      return text;
    case Colour::Kind::Rgb:
      std::snprintf(text, sizeof text, "#%06X", c.rgb);
      return text;
  }
  return "?";
}

VtScreen::VtScreen(int rows, int cols) : vt_(vterm_new(rows, cols)), cols_(cols) {
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_set_callbacks(screen_, &kCallbacks, this);
  // The alternate screen as xterm has it: the normal one comes back as it was.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

VtScreen::~VtScreen() {
  vterm_free(vt_);
}

void VtScreen::feed(std::string_view bytes) {
  if (backColorErase_) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
    return;
  }
  // Each erase (ED, EL, ECH) and each line inserted or deleted (IL, DL) gets the default
  // background, which is then put back.
  std::size_t done = 0;
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (bytes[i] != '\x1b' || bytes[i + 1] != '[') continue;
    std::size_t end = i + 2;
    while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) ++end;
    if (end == bytes.size()) break;
    char final = bytes[end];
    bool isPrivate = end > i + 2 && bytes[i + 2] == '?';
    if (isPrivate ||
        (final != 'J' && final != 'K' && final != 'X' && final != 'L' && final != 'M')) {
      continue;
    }
    vterm_input_write(vt_, bytes.data() + done, i - done);
    VTermValue bg{};
    vterm_state_get_penattr(vterm_obtain_state(vt_), VTERM_ATTR_BACKGROUND, &bg);
    std::string erase = "\x1b[49m" + std::string(bytes.substr(i, end + 1 - i));
    const VTermColor& c = bg.color;
    if (VTERM_COLOR_IS_DEFAULT_BG(&c)) {
    } else if (VTERM_COLOR_IS_INDEXED(&c)) {
      erase += "\x1b[48;5;" + std::to_string(c.indexed.idx) + "m";
    } else {
      erase += "\x1b[48;2;" + std::to_string(c.rgb.red) + ";" + std::to_string(c.rgb.green) + ";" +
               std::to_string(c.rgb.blue) + "m";
    }
    vterm_input_write(vt_, erase.data(), erase.size());
    done = end + 1;
    i = end;
  }
  vterm_input_write(vt_, bytes.data() + done, bytes.size() - done);
}

void VtScreen::resize(int rows, int cols) {
  vterm_set_size(vt_, rows, cols);
  cols_ = cols;
}

void VtScreen::wipe() {
  feed("\x1b[0m\x1b[2J\x1b[H");
}

void VtScreen::noteProperty(int property, int value) {
  if (property == VTERM_PROP_CURSORVISIBLE) cursorVisible_ = value != 0;
  if (property == VTERM_PROP_ALTSCREEN) alternate_ = value != 0;
  if (property == VTERM_PROP_CURSORSHAPE) {
    cursorShape_ = value == VTERM_PROP_CURSORSHAPE_UNDERLINE  ? CursorShape::Underline
                   : value == VTERM_PROP_CURSORSHAPE_BAR_LEFT ? CursorShape::Bar
                                                              : CursorShape::Block;
  }
}

CellLook VtScreen::cell(int row, int col) const {
  VTermScreenCell c{};
  vterm_screen_get_cell(screen_, {row, col}, &c);
  CellLook look;
  if (c.chars[0] == 0) {
    look.text = " ";
  } else {
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i]; ++i) {
      cp437::appendUtf8(look.text, c.chars[i]);
    }
  }
  look.fg = colourOf(c.fg, true);
  look.bg = colourOf(c.bg, false);
  look.bold = c.attrs.bold;
  look.underline = c.attrs.underline != 0;
  look.blink = c.attrs.blink;
  look.reverse = c.attrs.reverse;
  return look;
}

std::string VtScreen::text(int row, int col, int length) const {
  std::string out;
  for (int i = 0; i < length; ++i) out += cell(row, col + i).text;
  return out;
}

std::string VtScreen::row(int r) const {
  std::string out = text(r, 0, cols_);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string VtScreen::dump() const {
  int rows = 0, cols = 0;
  vterm_get_size(vt_, &rows, &cols);
  std::string out;
  for (int r = 0; r < rows; ++r) out += row(r) + "|\n";
  return out;
}

int VtScreen::cursorRow() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row;
}

int VtScreen::cursorCol() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col;
}

bool VtScreen::penIsDefault() const {
  VTermState* state = vterm_obtain_state(vt_);
  VTermValue bold{}, blink{}, reverse{}, underline{}, fg{}, bg{};
  vterm_state_get_penattr(state, VTERM_ATTR_BOLD, &bold);
  vterm_state_get_penattr(state, VTERM_ATTR_BLINK, &blink);
  vterm_state_get_penattr(state, VTERM_ATTR_REVERSE, &reverse);
  vterm_state_get_penattr(state, VTERM_ATTR_UNDERLINE, &underline);
  vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &fg);
  vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &bg);
  return !bold.boolean && !blink.boolean && !reverse.boolean && !underline.number &&
         VTERM_COLOR_IS_DEFAULT_FG(&fg.color) && VTERM_COLOR_IS_DEFAULT_BG(&bg.color);
}

}  // namespace dz::test
