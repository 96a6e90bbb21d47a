#include "platform/posix/renderer.h"

#include <algorithm>
#include <cstring>

#include "platform/cp437.h"
#include "platform/posix/terminfo.h"

namespace dz::posix {

namespace {

// PC colour numbers in ANSI order: PC 1 is blue, ANSI 1 is red.
constexpr std::array<int, 8> kAnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

struct Rgb {
  int r, g, b;
};

// The CGA palette; colour 6 is brown, not dark yellow.
constexpr std::array<Rgb, 16> kCgaPalette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

bool blinks(std::uint8_t attr) {
  return (attr & 0x80) != 0;
}
int foreground(std::uint8_t attr) {
  return attr & 0x0F;
}
int background(std::uint8_t attr) {
  return (attr >> 4) & 0x07;
}

// A monochrome display shows black on black as nothing at all.
bool monoInvisible(std::uint8_t attr) {
  return (attr & 0x77) == 0x00;
}

std::string rgb(int selector, Rgb c) {
  return ";" + std::to_string(selector) + ";2;" + std::to_string(c.r) + ";" + std::to_string(c.g) +
         ";" + std::to_string(c.b);
}

std::string ansiColors(std::uint8_t attr) {
  int fg = foreground(attr);
  int fgCode = fg < 8 ? 30 + kAnsiOfPc[fg] : 90 + kAnsiOfPc[fg - 8];
  return ";" + std::to_string(fgCode) + ";" + std::to_string(40 + kAnsiOfPc[background(attr)]);
}

std::string trueColors(std::uint8_t attr) {
  return rgb(38, kCgaPalette[foreground(attr)]) + rgb(48, kCgaPalette[background(attr)]);
}

std::string monoRendition(std::uint8_t attr) {
  if (monoInvisible(attr)) return "";
  std::string out;
  if (attr & 0x08) out += ";1";
  if ((attr & 0x77) == 0x01) out += ";4";
  if ((attr & 0x77) == 0x70) out += ";7";
  return out;
}

// Every style starts from a reset, so that no rendition of the cell before it carries over.
std::string styleOf(ColorMode mode, std::uint8_t attr) {
  std::string body;
  switch (mode) {
    case ColorMode::Ansi16:
      body = ansiColors(attr);
      break;
    case ColorMode::TrueColor:
      body = trueColors(attr);
      break;
    case ColorMode::Monochrome:
      body = monoRendition(attr);
      if (monoInvisible(attr)) return "\x1b[0m";
      break;
  }
  if (blinks(attr)) body += ";5";
  return "\x1b[0" + body + "m";
}

std::string cursorTo(int row, int col) {
  if (col == 0) return row == 0 ? "\x1b[H" : "\x1b[" + std::to_string(row + 1) + "H";
  return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
}

// A relative move of `count` steps: the control character `single` repeated while that is
// short (where there is one), else the CSI form with a count.
std::string steps(int count, std::string_view single, char final) {
  std::string csi = "\x1b[" + (count == 1 ? std::string() : std::to_string(count)) + final;
  if (single.empty() || static_cast<std::size_t>(count) * single.size() > csi.size()) return csi;
  std::string repeated;
  for (int i = 0; i < count; ++i) repeated += single;
  return repeated;
}

std::string down(int rows) {
  // Line feed only ever moves down here: the target row is on the screen, so it never scrolls.
  return steps(rows, "\n", 'B');
}
std::string up(int rows) {
  return steps(rows, "", 'A');
}
std::string right(int cols) {
  return steps(cols, "", 'C');
}
std::string left(int cols) {
  return steps(cols, "\b", 'D');
}

std::string sgrParam(ColorMode mode, bool ground, int colour) {
  if (mode == ColorMode::TrueColor) return rgb(ground ? 48 : 38, kCgaPalette[colour]).substr(1);
  if (ground) return std::to_string(40 + kAnsiOfPc[colour]);
  return std::to_string(colour < 8 ? 30 + kAnsiOfPc[colour] : 90 + kAnsiOfPc[colour - 8]);
}

std::size_t digits(int n) {
  return n >= 100 ? 3 : n >= 10 ? 2 : 1;
}

// A sequence with a count, the count left out where it is 1: ECH, REP.
std::string counted(int count, char final) {
  return "\x1b[" + (count == 1 ? std::string() : std::to_string(count)) + final;
}

// The length of counted(count, final), counted rather than written.
std::size_t countedCost(int count) {
  return 3 + (count == 1 ? 0 : digits(count));
}

// The length of steps(count, single, final): `single` is one byte where there is one.
std::size_t stepsCost(int count, bool hasSingle) {
  std::size_t csi = countedCost(count);
  return hasSingle ? std::min(static_cast<std::size_t>(count), csi) : csi;
}

// The longest cursor move there is: CSI rr ; cc H.
constexpr int kLongestMove = 8;

// Runs down a column of cells to draw that look alike (not blanks) this long or longer: the
// steps from one row to the next (a backspace and a line feed) beat a way into each row.
constexpr int kShortestColumnRun = 3;

// Look keys. Every key but a blank's holds its glyph and style. A blank's key holds what shows
// of it, its background and blink (a blinking space may show on terminals that blink by
// brightening the background), or in monochrome its underline or reverse video; where the
// terminal's cursor stands on it, and for what the terminal shows, its whole rendition
// (kExactBlank): many terminals draw the cursor in the colours of its cell.
constexpr std::uint32_t kBlankLook = 0x10000;
constexpr std::uint32_t kDefaultGround = 0x100;  // erased with no colour in force
constexpr std::uint32_t kExactBlank = 0x200;

bool monoUnderlined(std::uint8_t attr) {
  return (attr & 0x77) == 0x01;
}
bool monoReversed(std::uint8_t attr) {
  return (attr & 0x77) == 0x70;
}

}  // namespace

TerminalAbilities abilitiesOf(const TerminalDescription& description) {
  TerminalAbilities can;
  can.backColorErase = description.flag("bce");
  can.eraseChars = description.string("ech").has_value();
  can.eraseLine = description.string("el").has_value();
  can.eraseDown = description.string("ed").has_value();
  can.repeat = description.string("rep").has_value();
  can.moveLines = description.string("il").has_value() && description.string("dl").has_value() &&
                  description.string("csr").has_value();
  return can;
}

ColorMode chooseColorMode(const TerminalEnvironment& env) {
  if (!env.noColor.empty()) return ColorMode::Monochrome;
  std::string_view base = env.term.substr(0, env.term.find('-'));
  for (std::string_view plain : {"dumb", "vt100", "vt102", "vt220", "vt320"}) {
    if (base == plain) return ColorMode::Monochrome;
  }
  if (env.colorTerm == "truecolor" || env.colorTerm == "24bit") return ColorMode::TrueColor;
  return ColorMode::Ansi16;
}

CursorLook cursorLook(std::uint8_t startLine, std::uint8_t endLine) {
  if (startLine & 0x20) return CursorLook::Hidden;
  return startLine <= endLine / 2 ? CursorLook::Block : CursorLook::Underline;
}

Renderer::Renderer(ColorMode mode, TerminalAbilities abilities) : mode_(mode), can_(abilities) {
  for (std::size_t a = 0; a < 256; ++a) glyphs_[a] = cp437::glyphUtf8(static_cast<std::uint8_t>(a));
  // Each byte's class is the lowest byte of its kind: sorted, equal neighbours share it.
  auto classify = [](std::array<std::uint8_t, 256>& classes, auto less) {
    std::array<std::uint8_t, 256> order{};
    for (std::size_t a = 0; a < 256; ++a) order[a] = static_cast<std::uint8_t>(a);
    std::stable_sort(order.begin(), order.end(), less);
    for (std::size_t i = 0; i < 256; ++i) {
      bool same = i > 0 && !less(order[i - 1], order[i]);
      classes[order[i]] = same ? classes[order[i - 1]] : order[i];
    }
  };
  // In colour every attribute has a style of its own; a monochrome display merges them.
  if (mode == ColorMode::Monochrome) {
    classify(styleClass_, [this](std::uint8_t a, std::uint8_t b) { return style(a) < style(b); });
  } else {
    for (std::size_t a = 0; a < 256; ++a) styleClass_[a] = static_cast<std::uint8_t>(a);
  }
  classify(glyphClass_,
           [](std::uint8_t a, std::uint8_t b) { return cp437::kGlyphs[a] < cp437::kGlyphs[b]; });
  for (int colour = 0; colour < 16; ++colour) {
    foregroundBytes_[static_cast<std::size_t>(colour)] =
        static_cast<std::uint8_t>(sgrParam(mode, false, colour).size());
  }
  for (int colour = 0; colour < 8; ++colour) {
    backgroundBytes_[static_cast<std::size_t>(colour)] =
        static_cast<std::uint8_t>(sgrParam(mode, true, colour).size());
  }
  // Without the background colour in force, an erase leaves no blank of ours in colour.
  if (mode != ColorMode::Monochrome && !can_.backColorErase) {
    can_.eraseChars = can_.eraseLine = can_.eraseDown = false;
  }
}

const std::string& Renderer::style(std::uint8_t attr) const {
  std::string& known = styles_[attr];
  if (known.empty()) known = styleOf(mode_, attr);
  return known;
}

void Renderer::setRows(int rows) {
  rows = std::clamp(rows, 1, kScreenRows);
  if (rows == rows_) return;
  rows_ = rows;
  invalidate();
}

bool cursorShows(const ScreenImage& screen, int rows) {
  return screen.cursor.row < rows && screen.cursor.col < kScreenCols &&
         screen.look != CursorLook::Hidden;
}

void Renderer::invalidate() {
  valid_ = false;
  cursorVisible_.reset();
  shape_.reset();
}

const std::string& Renderer::shownGlyph(Cell cell) const {
  if (mode_ == ColorMode::Monochrome && monoInvisible(cell.attr)) return glyphs_[0x20];
  return glyphs_[cell.ch];
}

std::uint32_t Renderer::lookOf(Cell cell) const {
  bool space = glyphClass_[cell.ch] == glyphClass_[0x20];
  if (space || (mode_ == ColorMode::Monochrome && monoInvisible(cell.attr))) {
    return looseOf(blankIn(static_cast<Pen>(cell.attr)));
  }
  return static_cast<std::uint32_t>(glyphClass_[cell.ch] << 8 | styleClass_[cell.attr]);
}

std::uint32_t Renderer::blankIn(Pen pen) const {
  return kBlankLook | kExactBlank | styleClass_[static_cast<std::uint8_t>(pen)];
}

std::uint32_t Renderer::looseOf(std::uint32_t look) const {
  if ((look & kBlankLook) == 0 || (look & kExactBlank) == 0) return look;
  auto attr = static_cast<std::uint8_t>(look & 0xFF);
  if (mode_ != ColorMode::Monochrome) return kBlankLook | (attr & 0xF0u);
  if (monoUnderlined(attr) || monoReversed(attr)) return look & ~kExactBlank;
  return kBlankLook | kDefaultGround;
}

bool Renderer::shows(std::uint32_t had, std::uint32_t want) const {
  return had == want || ((want & kExactBlank) == 0 && looseOf(had) == want);
}

bool Renderer::isBlank(std::uint32_t look) const {
  return (look & kBlankLook) != 0;
}

std::optional<std::uint32_t> Renderer::erasedLook(Pen pen) const {
  if (pen == kUnknownPen) return std::nullopt;
  auto attr = static_cast<std::uint8_t>(pen);
  // Terminals differ in whether an erase keeps the renditions in force besides the colours,
  // so only a pen with none erases.
  if (mode_ == ColorMode::Monochrome) {
    if (styleClass_[attr] != styleClass_[0x07]) return std::nullopt;
    return blankIn(attr);
  }
  if (!can_.backColorErase || blinks(attr)) return std::nullopt;
  return blankIn(attr);
}

bool Renderer::spaceShows(Pen pen, std::uint32_t look) const {
  return pen != kUnknownPen && shows(blankIn(pen), look);
}

Renderer::Pen Renderer::withGround(Pen pen, std::uint8_t attr) const {
  if (pen == kUnknownPen || mode_ == ColorMode::Monochrome) return kUnknownPen;
  return (pen & 0x0F) | (attr & 0xF0);
}

// What the terminal shows and where it stands, to try two ways of updating it.
struct Renderer::Terminal {
  Position at;
  Pen pen;
  Looks shown;
};

// The cheapest way through one row that this finds: a walk over the columns keeping, for each
// place of the cursor and rendition in force, the fewest bytes that bring the cells before it
// up to date.
struct Renderer::RowPlan {
  std::vector<Step> steps;
  bool erasesDown = false;
};

Renderer::RowPlan Renderer::planRow(const ScreenImage& screen, const std::uint32_t* want, int row,
                                    bool downIsBlank) const {
  const std::uint32_t* had = &shown_[static_cast<std::size_t>(row * kScreenCols)];
  int first = -1;
  int last = -1;
  for (int col = 0; col < kScreenCols; ++col) {
    if (shows(had[col], want[col])) continue;
    if (first < 0) first = col;
    last = col;
  }
  RowPlan plan;
  if (last < 0) return plan;
  // For a blank, the rendition of the next thing drawn after it, which may do for both.
  std::array<Pen, kScreenCols + 1> nextPen{};
  nextPen[kScreenCols] = kUnknownPen;
  for (int col = kScreenCols - 1; col >= 0; --col) {
    bool drawn = !shows(had[col], want[col]) && !isBlank(want[col]);
    nextPen[col] = drawn ? screen.at(row, col).attr : nextPen[col + 1];
  }

  // Where the run of cells that look like each one ends, and its last changed cell; a repeat
  // stops short of the last two columns, after which some emulators lose track of the cursor.
  std::array<int, kScreenCols + 1> runEnd{};
  std::array<int, kScreenCols + 1> repeatEnd{};
  std::array<int, kScreenCols + 1> lastChange{};
  std::array<int, kScreenCols> gap{};  // the length of the run of unchanged cells it is in
  for (int col = 0; col < kScreenCols;) {
    int end = col;
    while (end < kScreenCols && shows(had[end], want[end])) ++end;
    for (int c = col; c < end; ++c) gap[c] = end - col;
    col = end == col ? col + 1 : end;
  }
  runEnd[kScreenCols] = repeatEnd[kScreenCols] = kScreenCols;
  for (int col = kScreenCols - 1; col >= 0; --col) {
    bool same = col + 1 < kScreenCols && want[col + 1] == want[col];
    runEnd[col] = same ? runEnd[col + 1] : col + 1;
    repeatEnd[col] = std::min(runEnd[col], kScreenCols - 2);
    lastChange[col] = same && lastChange[col + 1] > col ? lastChange[col + 1]
                      : !shows(had[col], want[col])     ? col
                                                        : -1;
  }

  struct State {
    std::size_t cost;
    int x;  // the cursor's column in this row, -1 where it was before the row
    Pen pen;
    int from;  // the boundary and state this one was reached from
    int fromState;
    std::optional<Step> step;
  };
  constexpr int kMaxStates = 6;
  struct Boundary {
    std::array<State, kMaxStates> states;
    int count = 0;
  };
  // Up to the first change the cursor stays where it was: nothing before it is written.
  std::array<Boundary, kScreenCols + 1> at;
  at[first].states[0] = {0, -1, pen_, -1, -1, std::nullopt};
  at[first].count = 1;
  auto samePen = [this](Pen a, Pen b) {
    return a == b || (a != kUnknownPen && b != kUnknownPen && styleClass_[a] == styleClass_[b]);
  };
  auto offer = [&](int boundary, const State& s) {
    Boundary& list = at[boundary];
    State* worst = nullptr;
    for (int k = 0; k < list.count; ++k) {
      State& other = list.states[k];
      if (other.x == s.x && samePen(other.pen, s.pen)) {
        if (s.cost < other.cost) other = s;
        return;
      }
      if (worst == nullptr || other.cost > worst->cost) worst = &other;
    }
    if (list.count < kMaxStates) {
      list.states[list.count++] = s;
    } else if (s.cost < worst->cost) {
      *worst = s;
    }
  };
  auto position = [&](int x) { return x < 0 ? at_ : Position{row, x}; };

  for (int col = first; col < kScreenCols; ++col) {
    bool changed = !shows(had[col], want[col]);
    Cell cell = screen.at(row, col);
    std::uint32_t look = want[col];
    bool blank = isBlank(look);
    for (int i = 0; i < at[col].count; ++i) {
      const State s = at[col].states[i];
      if (!changed) offer(col + 1, {s.cost, s.x, s.pen, col, i, std::nullopt});
      // Writing over unchanged cells pays only across a gap shorter than the longest move.
      if (col > last || (!changed && (s.x != col || gap[col] > kLongestMove))) continue;
      const std::size_t move = moveCost(position(s.x), row, col);
      // Pens that draw this cell: for a blank, any that shows the same background.
      std::array<Pen, 4> pens{cell.attr, kUnknownPen, kUnknownPen, kUnknownPen};
      if (blank) {
        if (spaceShows(s.pen, look)) pens[1] = s.pen;
        if (spaceShows(nextPen[col + 1], look)) pens[2] = nextPen[col + 1];
        pens[3] = withGround(s.pen, cell.attr);
      }
      std::size_t glyphBytes = blank ? 1 : shownGlyph(cell).size();
      for (Pen pen : pens) {
        if (pen == kUnknownPen) continue;
        if (blank && !spaceShows(pen, look)) continue;
        std::size_t base = s.cost + move + styleCost(s.pen, pen);
        offer(col + 1, {base + glyphBytes, col + 1, pen, col, i,
                        Step{Step::Kind::Print, col, col + 1, pen}});
        // Some terminals repeat only a character of one byte.
        if (!changed || !can_.repeat || glyphBytes != 1) continue;
        int end = std::max(repeatEnd[col], col + 1);
        int lastChanged = std::max(std::min(lastChange[col], end - 1), col);
        for (int stop : {end, lastChanged + 1}) {
          if (stop - col < 2) continue;
          offer(stop, {base + glyphBytes + countedCost(stop - col - 1), stop, pen, col, i,
                       Step{Step::Kind::Repeat, col, stop, pen}});
        }
      }
      if (!changed || !blank) continue;
      int end = runEnd[col];
      bool toEnd = end == kScreenCols;
      if (!(can_.eraseChars || (toEnd && can_.eraseLine))) continue;
      std::array<Pen, 4> erasers{s.pen, cell.attr, nextPen[end], withGround(s.pen, cell.attr)};
      for (Pen pen : erasers) {
        std::optional<std::uint32_t> erased = erasedLook(pen);
        if (!erased || !shows(*erased, look)) continue;
        std::size_t bytes = toEnd && can_.eraseLine ? 3 : countedCost(end - col);
        Step::Kind kind =
            toEnd && downIsBlank && can_.eraseDown ? Step::Kind::EraseDown : Step::Kind::Erase;
        offer(end, {s.cost + move + styleCost(s.pen, pen) + bytes, col, pen, col, i,
                    Step{kind, col, end, pen}});
      }
    }
  }
  const Boundary& ends = at[kScreenCols];
  int best = 0;
  for (int k = 1; k < ends.count; ++k) {
    if (ends.states[k].cost < ends.states[best].cost) best = k;
  }
  for (int boundary = kScreenCols; boundary > 0;) {
    const State& s = at[boundary].states[best];
    if (s.step) plan.steps.push_back(*s.step);
    best = s.fromState;
    boundary = s.from;
  }
  std::reverse(plan.steps.begin(), plan.steps.end());
  for (const Step& step : plan.steps) {
    if (step.kind == Step::Kind::EraseDown) plan.erasesDown = true;
  }
  return plan;
}

void Renderer::writeRow(std::string& out, const ScreenImage& screen, const std::uint32_t* want,
                        int row, const RowPlan& plan) {
  std::uint32_t* shown = &shown_[static_cast<std::size_t>(row * kScreenCols)];
  for (const Step& step : plan.steps) {
    moveTo(out, row, step.col);
    changeStyle(out, step.pen);
    Cell cell = screen.at(row, step.col);
    bool blank = isBlank(want[step.col]);
    const std::string& text = blank ? glyphs_[0x20] : shownGlyph(cell);
    // What the terminal then shows: a blank in the whole rendition it was drawn in.
    std::uint32_t drawn = blank ? blankIn(step.pen) : want[step.col];
    switch (step.kind) {
      case Step::Kind::Print:
        out += text;
        at_.col = step.end;
        break;
      case Step::Kind::Repeat:
        out += text;
        out += counted(step.end - step.col - 1, 'b');
        at_.col = step.end;
        break;
      case Step::Kind::Erase:
        out += step.end == kScreenCols && can_.eraseLine ? std::string("\x1b[K")
                                                         : counted(step.end - step.col, 'X');
        drawn = erasedLook(step.pen).value_or(kBlankLook | kDefaultGround);
        break;
      case Step::Kind::EraseDown:
        out += "\x1b[J";
        drawn = erasedLook(step.pen).value_or(kBlankLook | kDefaultGround);
        std::fill(shown_.begin() + (row + 1) * kScreenCols, shown_.end(), drawn);
        break;
    }
    std::fill(shown + step.col, shown + step.end, drawn);
  }
}

// Clears the terminal, in the background that most blanks have where the erase keeps it.
void Renderer::clearScreen(std::string& out, const ScreenImage& screen) {
  Pen pen = kUnknownPen;
  if (erasedLook(0x07)) {
    std::array<int, 256> count{};
    for (std::size_t i = 0; i < static_cast<std::size_t>(rows_ * kScreenCols); ++i) {
      std::uint32_t look = lookOf(screen.cells[i]);
      const Cell& cell = screen.cells[i];
      std::optional<std::uint32_t> erased = erasedLook(cell.attr);
      if (isBlank(look) && erased && shows(*erased, look)) ++count[cell.attr];
    }
    auto most = std::max_element(count.begin(), count.end());
    if (*most > 0) pen = static_cast<Pen>(most - count.begin());
  }
  out += pen == kUnknownPen ? std::string("\x1b[0m") : style(static_cast<std::uint8_t>(pen));
  out += "\x1b[H\x1b[2J";
  at_ = {0, 0};
  pen_ = pen;
  std::uint32_t erased = erasedLook(pen).value_or(kBlankLook | kDefaultGround);
  shown_.fill(erased);
}

std::string Renderer::update(const ScreenImage& screen) {
  Looks want = shown_;  // the rows below the terminal's never differ
  auto cells = static_cast<std::size_t>(rows_ * kScreenCols);
  for (std::size_t i = 0; i < cells; ++i) want[i] = lookOf(screen.cells[i]);
  if (cursorShows(screen, rows_)) {
    auto at = static_cast<std::size_t>(screen.cursor.row * kScreenCols + screen.cursor.col);
    if (isBlank(want[at])) want[at] = blankIn(screen.cells[at].attr);
  }
  std::string out;
  bool cleared = !valid_;
  if (cleared) clearScreen(out, screen);
  valid_ = true;
  int stale = 0;
  for (int row = 0; !cleared && row < rows_; ++row) stale += rowIsShown(want, row) ? 0 : 1;
  bool movable = can_.moveLines && stale >= 2;
  // A run down a column has a stale cell in each of its rows: with fewer stale rows, row by
  // row is the only plan, as after a clear.
  if (cleared || (!movable && stale < kShortestColumnRun)) {
    drawRows(out, screen, want);
    showCursor(out, screen);
    return out;
  }
  // Other plans may be shorter than drawing row by row: where rows of the screen moved up or
  // down, moving them on the terminal and drawing the rest; where a vertical line changed (a
  // frame's sides in a new colour), drawing it down its column first. The shortest is taken,
  // counting the way to the cursor after it.
  const Terminal before{at_, pen_, shown_};
  std::string best;
  Terminal after{};
  std::size_t bestCost = 0;
  bool tried = false;
  auto offer = [&](std::string bytes) {
    std::size_t cost =
        bytes.size() +
        (cursorShows(screen, rows_) ? moveCost(at_, screen.cursor.row, screen.cursor.col) : 0);
    if (!tried || cost < bestCost) {
      best = std::move(bytes);
      bestCost = cost;
      after = {at_, pen_, shown_};
    }
    tried = true;
    at_ = before.at;
    pen_ = before.pen;
    shown_ = before.shown;
  };
  std::string drawn;
  drawRows(drawn, screen, want);
  offer(std::move(drawn));
  if (movable) {
    std::string moved;
    if (moveRows(moved, want)) {
      drawRows(moved, screen, want);
      offer(std::move(moved));
    }
  }
  std::string columns;
  if (drawColumns(columns, screen, want)) {
    drawRows(columns, screen, want);
    offer(std::move(columns));
  }
  out += best;
  at_ = after.at;
  pen_ = after.pen;
  shown_ = after.shown;
  showCursor(out, screen);
  return out;
}

bool Renderer::drawColumns(std::string& out, const ScreenImage& screen, const Looks& want) {
  bool any = false;
  // The last column is left out: after it a wrap may be pending.
  for (int col = 0; col + 1 < kScreenCols; ++col) {
    for (int row = 0; row < rows_;) {
      auto at = [col](int r) { return static_cast<std::size_t>(r * kScreenCols + col); };
      std::uint32_t look = want[at(row)];
      int end = row;
      while (end < rows_ && want[at(end)] == look && !isBlank(look) &&
             !shows(shown_[at(end)], look)) {
        ++end;
      }
      if (end - row < kShortestColumnRun) {
        row = std::max(end, row + 1);
        continue;
      }
      any = true;
      for (int r = row; r < end; ++r) {
        Cell cell = screen.at(r, col);
        moveTo(out, r, col);
        changeStyle(out, cell.attr);
        out += shownGlyph(cell);
        at_.col = col + 1;
        shown_[at(r)] = look;
      }
      row = end;
    }
  }
  return any;
}

bool Renderer::moveRows(std::string& out, const Looks& want) {
  // The shift that brings the most stale rows into place, counting what they would cost.
  int shift = 0, first = 0, last = 0;
  std::size_t bestGain = 0;
  for (int d = -(rows_ - 1); d < rows_; ++d) {
    if (d == 0) continue;
    std::size_t gain = 0;
    int top = rows_, bottom = -1;
    for (int row = std::max(0, d); row < std::min(rows_, rows_ + d); ++row) {
      if (rowIsShown(want, row)) continue;
      auto to = static_cast<std::size_t>(row * kScreenCols);
      auto from = static_cast<std::size_t>((row - d) * kScreenCols);
      if (!std::equal(&want[to], &want[to] + kScreenCols, &shown_[from],
                      [this](std::uint32_t w, std::uint32_t h) { return shows(h, w); })) {
        continue;
      }
      std::size_t drawnCells = 0;
      for (std::size_t i = to; i < to + kScreenCols; ++i) drawnCells += isBlank(want[i]) ? 0 : 1;
      if (drawnCells == 0) continue;
      gain += drawnCells;
      top = std::min(top, row);
      bottom = std::max(bottom, row);
    }
    if (gain > bestGain) {
      bestGain = gain;
      shift = d;
      first = top;
      last = bottom;
    }
  }
  if (shift == 0) return false;
  // Rows move within a region from the first to the last row they touch.
  int top = shift > 0 ? first - shift : first;
  int bottom = shift > 0 ? last : last - shift;
  bool region = top > 0 || bottom < rows_ - 1;
  if (region) out += "\x1b[" + std::to_string(top + 1) + ";" + std::to_string(bottom + 1) + "r";
  at_ = {};
  moveTo(out, top, 0);
  out += counted(std::abs(shift), shift > 0 ? 'L' : 'M');
  at_ = {};
  if (region) out += "\x1b[r";
  std::uint32_t opened = erasedLook(pen_).value_or(kBlankLook | kDefaultGround);
  auto rowAt = [this](int row) { return shown_.begin() + row * kScreenCols; };
  if (shift > 0) {
    std::copy_backward(rowAt(top), rowAt(bottom + 1 - shift), rowAt(bottom + 1));
    std::fill(rowAt(top), rowAt(top + shift), opened);
  } else {
    std::copy(rowAt(top - shift), rowAt(bottom + 1), rowAt(top));
    std::fill(rowAt(bottom + 1 + shift), rowAt(bottom + 1), opened);
  }
  return true;
}

bool Renderer::rowIsShown(const Looks& want, int row) const {
  auto from = static_cast<std::size_t>(row * kScreenCols);
  return std::equal(&want[from], &want[from] + kScreenCols, &shown_[from],
                    [this](std::uint32_t w, std::uint32_t h) { return shows(h, w); });
}

void Renderer::drawRows(std::string& out, const ScreenImage& screen, const Looks& want) {
  // Whether everything below each row is one blank, and which; whether any of it is stale.
  std::array<std::optional<std::uint32_t>, kScreenRows + 1> blankBelow{};
  std::array<bool, kScreenRows + 1> stale{};
  if (can_.eraseDown) {
    std::optional<std::uint32_t> common;
    bool uniform = true;
    bool anyStale = false;
    for (int row = rows_ - 1; row >= 0; --row) {
      for (std::size_t i = static_cast<std::size_t>(row * kScreenCols);
           i < static_cast<std::size_t>((row + 1) * kScreenCols); ++i) {
        if (!common && isBlank(want[i])) common = want[i];
        uniform = uniform && want[i] == common;
        anyStale = anyStale || !shows(shown_[i], want[i]);
      }
      if (uniform) blankBelow[row] = common;
      stale[row] = anyStale;
    }
  }
  for (int row = 0; row < rows_; ++row) {
    if (rowIsShown(want, row)) continue;
    const std::uint32_t* wanted = &want[static_cast<std::size_t>(row * kScreenCols)];
    // An erase to the end of the row may go on to the end of the screen.
    bool downIsBlank = can_.eraseDown && row + 1 < rows_ && stale[row + 1] &&
                       blankBelow[row + 1] == wanted[kScreenCols - 1];
    RowPlan plan = planRow(screen, wanted, row, downIsBlank);
    writeRow(out, screen, wanted, row, plan);
    if (plan.erasesDown) break;
  }
}

// The length of styleChange(from, to), counted rather than written.
std::size_t Renderer::styleCost(Pen from, Pen to) const {
  auto attr = static_cast<std::uint8_t>(to);
  if (from != kUnknownPen && styleClass_[from] == styleClass_[attr]) return 0;
  std::size_t whole = style(attr).size();
  if (from == kUnknownPen || mode_ == ColorMode::Monochrome) return whole;
  auto was = static_cast<std::uint8_t>(from);
  std::size_t params = 0, chars = 0;
  if (foreground(was) != foreground(attr)) {
    ++params;
    chars += foregroundBytes_[static_cast<std::size_t>(foreground(attr))];
  }
  if (background(was) != background(attr)) {
    ++params;
    chars += backgroundBytes_[static_cast<std::size_t>(background(attr))];
  }
  if (blinks(was) != blinks(attr)) {
    ++params;
    chars += blinks(attr) ? 1 : 2;
  }
  std::size_t delta = 3 + chars + (params > 0 ? params - 1 : 0);
  return std::min(delta, whole);
}

// Only what differs from the rendition in force, when that is shorter than a reset and the
// whole style. A monochrome style is short already, and its renditions do not combine by part.
std::string Renderer::styleChange(Pen from, Pen to) const {
  auto attr = static_cast<std::uint8_t>(to);
  if (from != kUnknownPen && styleClass_[from] == styleClass_[attr]) return "";
  const std::string& whole = style(attr);
  if (from == kUnknownPen || mode_ == ColorMode::Monochrome) return whole;
  auto was = static_cast<std::uint8_t>(from);
  std::string params;
  auto add = [&params](const std::string& param) {
    params += params.empty() ? param : ";" + param;
  };
  if (foreground(was) != foreground(attr)) add(sgrParam(mode_, false, foreground(attr)));
  if (background(was) != background(attr)) add(sgrParam(mode_, true, background(attr)));
  if (blinks(was) != blinks(attr)) add(blinks(attr) ? "5" : "25");
  std::string delta = "\x1b[" + params + "m";
  return delta.size() < whole.size() ? delta : whole;
}

void Renderer::changeStyle(std::string& out, Pen pen) {
  out += styleChange(pen_, pen);
  pen_ = pen;
}

std::size_t Renderer::moveCost(Position from, int row, int col) const {
  if (from.row == row && from.col == col) return 0;
  std::size_t best =
      col == 0 ? (row == 0 ? 3 : 3 + digits(row + 1)) : 4 + digits(row + 1) + digits(col + 1);
  if (from.row >= 0 && from.col >= 0) {
    int rows = row - from.row;
    std::size_t vertical = rows > 0   ? stepsCost(rows, true)
                           : rows < 0 ? stepsCost(-rows, false)
                                      : 0;
    best = std::min(best, 1 + vertical + (col > 0 ? stepsCost(col, false) : 0));
    if (from.col < kScreenCols) {
      int cols = col - from.col;
      best = std::min(best, vertical + (cols > 0   ? stepsCost(cols, false)
                                        : cols < 0 ? stepsCost(-cols, true)
                                                   : 0));
    }
  }
  return best;
}

// The shortest way there from where the terminal's cursor is: absolute, or relative steps
// (carriage return, line feed, backspace, CSI A-D). After the last column a wrap may be
// pending, which only an absolute move or a carriage return settles the same way on every
// terminal.
std::string Renderer::movement(Position from, int row, int col) const {
  if (from.row == row && from.col == col) return "";
  std::string best = cursorTo(row, col);
  auto consider = [&best](std::string candidate) {
    if (candidate.size() < best.size()) best = std::move(candidate);
  };
  if (from.row >= 0 && from.col >= 0) {
    int rows = row - from.row;
    std::string vertical = rows > 0 ? down(rows) : rows < 0 ? up(-rows) : "";
    consider("\r" + vertical + (col > 0 ? right(col) : ""));
    if (from.col < kScreenCols) {
      int cols = col - from.col;
      consider(vertical + (cols > 0 ? right(cols) : cols < 0 ? left(-cols) : ""));
    }
  }
  return best;
}

void Renderer::moveTo(std::string& out, int row, int col) {
  out += movement(at_, row, col);
  at_ = {row, col};
}

void Renderer::showCursor(std::string& out, const ScreenImage& screen) {
  ScreenPos pos = screen.cursor;
  if (!cursorShows(screen, rows_)) {
    if (cursorVisible_ != false) out += "\x1b[?25l";
    cursorVisible_ = false;
    return;
  }
  moveTo(out, pos.row, pos.col);
  if (shape_ != screen.look) {
    out += screen.look == CursorLook::Block ? "\x1b[1 q" : "\x1b[3 q";
    shape_ = screen.look;
  }
  if (cursorVisible_ != true) out += "\x1b[?25h";
  cursorVisible_ = true;
}

}  // namespace dz::posix
