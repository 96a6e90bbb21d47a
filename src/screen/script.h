// Display scripts: zero-terminated byte strings in which bytes below 0x20 are control codes.
// Every screen text is one, written as constexpr data from the named pieces below, so no
// escape byte is ever counted by hand.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace dz {

namespace code {
inline constexpr std::uint8_t End = 0x00;
inline constexpr std::uint8_t SetColumn = 0x09;
inline constexpr std::uint8_t NextRow = 0x0A;
inline constexpr std::uint8_t SetRow = 0x0B;
inline constexpr std::uint8_t Home = 0x0C;
inline constexpr std::uint8_t ColumnZero = 0x0D;
inline constexpr std::uint8_t SetAttribute = 0x0F;
inline constexpr std::uint8_t RepeatDown = 0x12;
// Only the sample window's own renderer knows this one.
inline constexpr std::uint8_t PaletteAttribute = 0x13;
inline constexpr std::uint8_t SetForeground = 0x17;
inline constexpr std::uint8_t Literal = 0x1C;
inline constexpr std::uint8_t RepeatRight = 0x1D;
}  // namespace code

using ScriptView = std::span<const std::uint8_t>;

// A run of script bytes, the unit the builders below combine.
template <std::size_t N>
struct ScriptPiece {
  std::array<std::uint8_t, N> bytes{};
};

// A finished script: its pieces and the terminating End.
template <std::size_t N>
struct Script {
  std::array<std::uint8_t, N> bytes{};
  constexpr operator ScriptView() const { return bytes; }
  constexpr ScriptView view() const { return bytes; }
};

namespace script {

constexpr ScriptPiece<2> setRow(std::uint8_t row) {
  return {{code::SetRow, row}};
}
constexpr ScriptPiece<2> setColumn(std::uint8_t col) {
  return {{code::SetColumn, col}};
}
constexpr ScriptPiece<1> nextRow() {
  return {{code::NextRow}};
}
constexpr ScriptPiece<1> columnZero() {
  return {{code::ColumnZero}};
}
constexpr ScriptPiece<1> home() {
  return {{code::Home}};
}
constexpr ScriptPiece<2> setAttribute(std::uint8_t attr) {
  return {{code::SetAttribute, attr}};
}
constexpr ScriptPiece<2> setForeground(std::uint8_t attr) {
  return {{code::SetForeground, attr}};
}
constexpr ScriptPiece<3> repeatRight(std::uint8_t lastCol, std::uint8_t ch) {
  return {{code::RepeatRight, lastCol, ch}};
}
constexpr ScriptPiece<3> repeatDown(std::uint8_t lastRow, std::uint8_t ch) {
  return {{code::RepeatDown, lastRow, ch}};
}
constexpr ScriptPiece<2> literal(std::uint8_t ch) {
  return {{code::Literal, ch}};
}
// One character byte that is not a control code (box drawing, 0x02 and the like).
constexpr ScriptPiece<1> glyph(std::uint8_t ch) {
  if (ch == code::End || ch == code::SetColumn || ch == code::NextRow || ch == code::SetRow ||
      ch == code::Home || ch == code::ColumnZero || ch == code::SetAttribute ||
      ch == code::RepeatDown || ch == code::SetForeground || ch == code::Literal ||
      ch == code::RepeatRight) {
    throw "a control code is shown with literal()";
  }
  return {{ch}};
}

// Plain characters. A byte below 0x20 here would be obeyed as a code, so it is refused at
// compile time: use glyph(), literal() or the code builders instead.
template <std::size_t N>
constexpr ScriptPiece<N - 1> text(const char (&chars)[N]) {
  ScriptPiece<N - 1> piece;
  for (std::size_t i = 0; i + 1 < N; ++i) {
    auto byte = static_cast<std::uint8_t>(chars[i]);
    if (byte < 0x20) throw "control byte in script text";
    piece.bytes[i] = byte;
  }
  return piece;
}

template <std::size_t... N>
constexpr auto join(const ScriptPiece<N>&... pieces) {
  ScriptPiece<(N + ... + 0)> out;
  std::size_t at = 0;
  ((std::copy(pieces.bytes.begin(), pieces.bytes.end(), out.bytes.begin() + at), at += N), ...);
  return out;
}

template <std::size_t... N>
constexpr auto make(const ScriptPiece<N>&... pieces) {
  Script<(N + ... + 0) + 1> out;
  auto joined = join(pieces...);
  std::copy(joined.bytes.begin(), joined.bytes.end(), out.bytes.begin());
  out.bytes.back() = code::End;
  return out;
}

// The single-line divider across a full-width frame: the T-pieces on the frame's edges and
// the line between, in whatever attribute the script is in (the frame's, by convention).
constexpr auto divider(std::uint8_t row) {
  return join(setRow(row), columnZero(), glyph(0xC7), repeatRight(78, 0xC4), glyph(0xB6));
}

}  // namespace script
}  // namespace dz
