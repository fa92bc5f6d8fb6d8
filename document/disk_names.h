#pragma once
// File names travel as the system's bytes (std::string), which need not be UTF-8 (a name written under
// another locale); a QString of a name is for the user's eyes or comes from a file dialog. The two
// conversions between them, in the system's file name encoding.
#include <QFile>
#include <QString>

#include <string>

namespace dp {

// A name on disk as the user reads it: its bytes read in the system's encoding, any that do not read
// shown as "\uFFFD".
inline QString FromDisk(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// A name a dialog gave, as the system takes it.
inline std::string OnDisk(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

} // namespace dp
