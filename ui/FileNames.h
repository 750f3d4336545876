#pragma once

#include <QString>
#include <string>

class QLineEdit;

// File names as the window shows them. Paths travel as bytes, exactly as the
// file system knows them; the text the window shows is their decoded form,
// which cannot always be encoded back (a Latin-1 name on a UTF-8 system).

// The path as text for the file box, the title and menus.
QString PathDisplayText(const std::string& path);

// "NAME.EXT — Halvex Korvane" for an open file, "Halvex Korvane" for none.
QString WindowTitleFor(const std::string& openPath);

// The file box and the bytes behind its text: a path put in as bytes stays
// those bytes while the box shows its decoded text unchanged; once the user
// edits the box, the box's text is the path.
class FileBoxPath {
 public:
  void Set(QLineEdit& box, const std::string& path);
  std::string Get(const QLineEdit& box) const;

 private:
  std::string bytes_;
};
