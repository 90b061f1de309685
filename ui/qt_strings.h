// The core's texts and paths as Qt's strings, and back: the core's texts are
// UTF-8; a path is the system's bytes for a file name, as QFile names it.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <filesystem>
#include <string>

namespace kelvo::ui {

inline QString qs(const std::string& text) { return QString::fromStdString(text); }

// The file name as the core opens it.
inline std::string local_path(const QString& name) { return QFile::encodeName(name).toStdString(); }

// A path of the core's as the window shows and passes it.
inline QString from_local_path(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

}  // namespace kelvo::ui
