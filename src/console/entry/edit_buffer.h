#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tunlin {

inline constexpr int kMaxEntryLength = 255;
inline constexpr int kTypeAheadLimit = 16;

// The typed line and its cursor, without the screen. Characters typed while
// further keys wait are gathered ahead and put into the text as one group.
class EditBuffer {
 public:
  const std::string& text() const { return text_; }
  std::size_t cursor() const { return cursor_; }
  bool insertMode() const { return insertMode_; }
  bool hasTypeAhead() const { return !typeAhead_.empty(); }

  // Each of these returns false when a group of characters did not fit into
  // the line and was dropped whole; the caller sounds the bell.
  [[nodiscard]] bool typeCharacter(char character);
  [[nodiscard]] bool putTypeAhead();
  [[nodiscard]] bool putCharacters(std::string_view characters);
  [[nodiscard]] bool putTab();
  [[nodiscard]] bool moveRight();

  void deleteBefore();
  void deleteUnder();
  void toggleInsertMode() { insertMode_ = !insertMode_; }
  void leaveInsertMode() { insertMode_ = false; }
  void eraseLine();
  void eraseToEnd();
  void moveHome() { cursor_ = 0; }
  void moveEnd() { cursor_ = text_.size(); }
  void moveLeft();
  void moveWordLeft();
  void moveWordRight();

 private:
  std::string text_;
  std::size_t cursor_ = 0;
  bool insertMode_ = false;
  std::string typeAhead_;
};

}  // namespace tunlin
