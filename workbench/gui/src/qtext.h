// Texts between the logic and the widgets: the logic's std::string (UTF-8)
// as a QString and back.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace tarv {

inline QString qs(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

inline std::string str(const QString& q) { return q.toStdString(); }

}  // namespace tarv
