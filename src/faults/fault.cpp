#include "faults/fault.h"

#include <array>
#include <utility>

namespace tunlin {
namespace {

// German messages as code page 437 bytes: \x84 is a-umlaut, \x94 o-umlaut,
// \x81 u-umlaut, \x9A U-umlaut. A hex escape is split from a following
// letter that is a hex digit.
// clang-format off
constexpr std::array<std::pair<std::uint16_t, std::string_view>, 20> kMessageTable{{
    {5, "Unzul\x84ssiger Funktionsaufruf"},
    {6, "\x9A" "berlauf"},
    {7, "Speicherkapazit\x84t reicht nicht aus"},
    {11, "Division durch Null"},
    {13, "Unvertr\x84gliche Datentypen"},
    {25, "Ger\x84tefehler"},
    {52, "Falscher Dateiname oder Dateinummer"},
    {54, "Falscher Dateimodus"},
    {55, "Datei bereits ge\x94" "ffnet"},
    {57, "Ger\x84te-E/A-Fehler"},
    {61, "Diskette/Festplatte voll"},
    {62, "Eingabe nach Dateiende"},
    {64, "Unzul\x84ssiger Dateiname"},
    {67, "Zu viele Dateien"},
    {68, "Ger\x84t nicht verf\x81gbar"},
    {70, "Zugriff nicht gestattet"},
    {71, "Diskette nicht bereit"},
    {72, "Datentr\x84gerfehler"},
    {75, "Pfad-/Datei-Zugriffsfehler"},
    {76, "Pfad nicht gefunden"},
}};
// clang-format on

constexpr std::string_view kUnprintableFault = "Fehler kann nicht ausgegeben werden";

}  // namespace

std::string_view faultMessage(std::uint16_t faultNumber) {
  for (const auto& [number, text] : kMessageTable) {
    if (number == faultNumber) return text;
  }
  return kUnprintableFault;
}

}  // namespace tunlin
