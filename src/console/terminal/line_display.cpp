#include "console/terminal/line_display.h"

#include <algorithm>

#include "console/screen/control_bytes.h"
#include "console/terminal/escape_sequences.h"

namespace tunlin {

void LineDisplay::appendGlyphs(std::string_view glyphs, std::string& out) const {
  for (const char glyph : glyphs) out += characterSet_.glyphBytes(static_cast<std::uint8_t>(glyph));
}

void LineDisplay::endRow() {
  previousRow_ = row_;
  row_.clear();
  statusLineOpen_ = false;
}

void LineDisplay::appendText(std::string_view text, std::string& out) {
  for (const char byte : text) {
    if (typing_) {
      if (repeated_ < typed_.size() && byte == typed_[repeated_]) {
        ++repeated_;
        continue;
      }
      endTypedLine(out);
    }
    switch (static_cast<unsigned char>(byte)) {
      case '\r':
        out += byte;
        endRow();
        break;
      case '\n':
        // The second half of CR LF ends no second row.
        out += byte;
        if (!row_.empty() || statusLineOpen_) endRow();
        break;
      case control_byte::kBell:
        out += byte;
        break;
      case '\t': {
        if (statusLineOpen_) {
          out += "\r\n";
          endRow();
        }
        const std::string blanks(kTabWidth - row_.size() % kTabWidth, ' ');
        out += blanks;
        row_ += blanks;
        break;
      }
      case 0:
      case 11:  // home, form feed and the cursor keys of the screen: no
      case 12:  // such terminal follows them
      case 28:
      case 29:
      case 30:
      case 31:
        break;
      default:
        if (statusLineOpen_) {
          out += "\r\n";
          endRow();
        }
        // Every other byte is a glyph, as on the screen.
        appendGlyphs(std::string_view(&byte, 1), out);
        row_ += byte;
        break;
    }
  }
  // The whole typed line repeated: the text goes on after it.
  if (typing_ && repeated_ > 0 && repeated_ == typed_.size()) endTypedLine(out);
}

void LineDisplay::moveInTypedLine(std::size_t to, std::string& out) {
  if (to > typedCursor_) {
    appendGlyphs(std::string_view(typed_).substr(typedCursor_, to - typedCursor_), out);
  } else if (to < typedCursor_) {
    std::string anew("\r");
    appendGlyphs(row_, anew);
    appendGlyphs(std::string_view(typed_).substr(0, to), anew);
    const std::size_t back = typedCursor_ - to;
    if (anew.size() < back) {
      out += anew;
    } else {
      out.append(back, escape::kBackspace);
    }
  }
  typedCursor_ = to;
}

// The screen text has repeated the typed line up to `repeated_`: the line
// ends there, the cursor after it, whatever the terminal showed beyond it
// blanked.
void LineDisplay::endTypedLine(std::string& out) {
  const std::size_t kept = repeated_;
  if (typed_.size() > kept) {
    moveInTypedLine(kept, out);
    out.append(typed_.size() - kept, ' ');
    out.append(typed_.size() - kept, escape::kBackspace);
  } else {
    moveInTypedLine(kept, out);
  }
  row_ += typed_.substr(0, kept);
  typing_ = false;
  typed_.clear();
  typedCursor_ = 0;
  repeated_ = 0;
}

void LineDisplay::appendTypedLine(std::string_view line, std::size_t cursor, std::string& out) {
  if (!typing_) {
    typing_ = true;
    typed_.clear();
    typedCursor_ = 0;
  }
  repeated_ = 0;
  const std::size_t same = static_cast<std::size_t>(
      std::mismatch(line.begin(), line.end(), typed_.begin(), typed_.end()).first - line.begin());
  if (same < line.size() || typed_.size() > line.size()) {
    if (typedCursor_ > same) {
      moveInTypedLine(same, out);
    } else {
      moveInTypedLine(std::min(same, typed_.size()), out);
    }
    // A line of the same length is written up to its last change; one that
    // grew or shrank, to its end.
    std::size_t changedEnd = line.size();
    if (line.size() == typed_.size()) {
      while (line[changedEnd - 1] == typed_[changedEnd - 1]) --changedEnd;
    }
    appendGlyphs(line.substr(same, changedEnd - same), out);
    std::size_t at = changedEnd;
    if (typed_.size() > line.size()) {
      out.append(typed_.size() - line.size(), ' ');
      at = typed_.size();
    }
    typed_ = line;
    // Beyond the line stand blanks; backspaces cross them alike.
    typedCursor_ = at;
  }
  moveInTypedLine(cursor, out);
}

void LineDisplay::appendStatusLine(std::string_view line, std::string& out) {
  if (typing_) endTypedLine(out);
  if (row_ == line || (row_.empty() && previousRow_ == line)) return;
  if (!row_.empty()) {
    out += "\r\n";
    endRow();
  }
  appendGlyphs(line, out);
  row_ = line;
  statusLineOpen_ = true;
}

}  // namespace tunlin
