#include "curve/model/model_table.h"

namespace tunlin::curve {

std::optional<ModelEntry> modelEntryNamed(std::string_view name) {
  for (const ModelEntry& entry : kModelTable) {
    if (entry.name == name) return entry;
  }
  return std::nullopt;
}

const ModelEntry& modelEntryOf(ModelKind kind) {
  for (const ModelEntry& entry : kModelTable) {
    if (!entry.request.automatic && entry.request.kind == kind) return entry;
  }
  return automaticEntry();
}

const ModelEntry& automaticEntry() {
  for (const ModelEntry& entry : kModelTable) {
    if (entry.request.automatic) return entry;
  }
  return kModelTable[0];
}

std::string modelNamesText() {
  std::string text;
  const std::size_t count = std::size(kModelTable);
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) text += i + 1 == count ? " or " : ", ";
    text += kModelTable[i].name;
  }
  return text;
}

}  // namespace tunlin::curve
