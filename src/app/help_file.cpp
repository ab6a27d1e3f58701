#include "app/help_file.h"

#include "console/file_table/file_table.h"

namespace tunlin {

// The build sets the directory from the installation's layout.
std::string_view installedHelpFileName() {
  return TUNLIN_DATA_FROM_PROGRAM "/varcos.txt";
}

void openHelpFile(FileTable& files, std::int16_t fileNumber) {
  if (files.isAbsent(kHelpFileName) &&
      files.openInstalledFile(installedHelpFileName(), fileNumber)) {
    return;
  }
  files.openFile(kHelpFileName, fileNumber, FileMode::byteMode);
}

}  // namespace tunlin
