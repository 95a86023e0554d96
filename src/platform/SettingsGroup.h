#pragma once
// Values a window sets together (the thresholds of one dialog), stored in one
// write of the settings file: after a failure or a kill the file holds all of
// them or none. Failures as for Settings::setInt. Any thread.
#include <utility>
#include <vector>

#include <QString>
#include <QVariant>

namespace tw {

bool setSettingsTogether(const QString& section, const std::vector<std::pair<QString, QVariant>>& values,
                         QString* error = nullptr);

} // namespace tw
