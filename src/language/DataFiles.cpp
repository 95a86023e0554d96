#include "language/DataFiles.h"

#include "app/RandMT.h"
#include "app/UserDiffData.h"
#include "language/WordList.h"

namespace lang {

QString FindDictionaryFile(const QString& name)
{
    return CUserDiffData(QStringLiteral("Tamblewick"), QStringLiteral("Dictionaries")).FindDataFile(name);
}

QString UserDictionaryPath(const QString& name)
{
    return CUserDiffData(QStringLiteral("Tamblewick"), QStringLiteral("Dictionaries")).GetUserFilePath(name);
}

uint32_t NextProgramRandom() { return CRandMT::NextUInt32(); }

} // namespace lang
