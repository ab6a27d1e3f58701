#include "console/entry/edit_buffer.h"

#include <algorithm>

#include "console/screen/control_bytes.h"

namespace tunlin {
namespace {

constexpr auto kTabStop = static_cast<std::size_t>(kTabWidth);
constexpr std::size_t kMaxLength = kMaxEntryLength;
constexpr std::size_t kTypeAheadGroup = kTypeAheadLimit;

bool isWordByte(char byte) {
  return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= 'a' && byte <= 'z');
}

}  // namespace

bool EditBuffer::typeCharacter(char character) {
  const bool fitted = typeAhead_.size() < kTypeAheadGroup || putTypeAhead();
  typeAhead_.push_back(character);
  return fitted;
}

bool EditBuffer::putTypeAhead() {
  if (typeAhead_.empty()) return true;
  const std::string group = std::move(typeAhead_);
  typeAhead_.clear();
  return putCharacters(group);
}

bool EditBuffer::putCharacters(std::string_view characters) {
  const std::size_t length = insertMode_ ? text_.size() + characters.size()
                                         : std::max(text_.size(), cursor_ + characters.size());
  if (length > kMaxLength) return false;
  if (insertMode_) {
    text_.insert(cursor_, characters);
  } else {
    text_.replace(cursor_, characters.size(), characters);
  }
  cursor_ += characters.size();
  return true;
}

bool EditBuffer::putTab() {
  return putCharacters(std::string(kTabStop - cursor_ % kTabStop, ' '));
}

bool EditBuffer::moveRight() {
  if (cursor_ == text_.size()) return putCharacters(" ");
  ++cursor_;
  return true;
}

void EditBuffer::deleteBefore() {
  if (cursor_ > 0) {
    --cursor_;
    text_.erase(cursor_, 1);
  } else if (!text_.empty()) {
    text_.erase(0, 1);
  }
}

void EditBuffer::deleteUnder() {
  if (cursor_ < text_.size()) text_.erase(cursor_, 1);
}

void EditBuffer::eraseLine() {
  text_.clear();
  cursor_ = 0;
}

void EditBuffer::eraseToEnd() {
  text_.resize(cursor_);
}

void EditBuffer::moveLeft() {
  if (cursor_ > 0) --cursor_;
}

void EditBuffer::moveWordLeft() {
  while (cursor_ > 0 && !isWordByte(text_[cursor_ - 1])) --cursor_;
  while (cursor_ > 0 && isWordByte(text_[cursor_ - 1])) --cursor_;
}

void EditBuffer::moveWordRight() {
  while (cursor_ < text_.size() && isWordByte(text_[cursor_])) ++cursor_;
  while (cursor_ < text_.size() && !isWordByte(text_[cursor_])) ++cursor_;
}

}  // namespace tunlin
