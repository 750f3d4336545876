#pragma once

#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>

// Option flags of the file-open dialog that ShowOpenDialog honours; the others
// are accepted and have no effect.
inline constexpr int32_t kOfnReadOnly = 0x1;          // read-only box ticked
inline constexpr int32_t kOfnHideReadOnly = 0x4;      // no read-only box
inline constexpr int32_t kOfnPathMustExist = 0x800;   // the chosen folder must exist
inline constexpr int32_t kOfnFileMustExist = 0x1000;  // the chosen file must exist

// The filter text ("Description|patterns|..." with every item followed by
// "|") as a NUL-separated list that ends with at least two NULs.
std::string FilterList(const std::string& filter);

// The filter text as the dialog's name filters, one per description and
// pattern list: "Description (pattern pattern ...)". The dialog shows the
// descriptions as given and matches the patterns without regard to case.
QStringList NameFilters(const std::string& filter);

// Shows the file-open dialog and returns the chosen file's full path without
// leading or trailing blanks, or empty text when the user cancels. The dialog
// starts in the folder of initialFile with its name filled in, and with the
// first filter selected; "*.HST" also lists "x.hst". readOnly receives bit 0
// of flags: the dialog has no read-only box, so the state passed in is the
// state returned.
std::string ShowOpenDialog(const std::optional<std::string>& dialogTitle,
                           const std::string& initialFile, const std::string& filter, int32_t flags,
                           bool& readOnly);

// Shows the dialog that chooses where a CSV export goes, starting at
// initialFile; returns the chosen path ("csv" added to a name without an
// extension), or empty text when the user cancels. It does not ask about an
// existing file: the caller does.
std::string ShowSaveCsvDialog(const std::string& initialFile);
