// Reads arbitrary bytes as a recovery copy and as a session record, once as
// they are and once sealed with their own hash, so that the reader behind the
// hash check sees every shape of body. Nothing may crash, and memory follows
// the bytes present.
#include <cstddef>
#include <cstdint>
#include <string>

#include <QCryptographicHash>

#include "project/RecoveryCopy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string raw(reinterpret_cast<const char*>(data), size);
    std::string sealed = raw;
    const QByteArray hash = QCryptographicHash::hash(QByteArrayView(raw.data(), qsizetype(raw.size())),
                                                     QCryptographicHash::Sha256);
    sealed.append(hash.constData(), size_t(hash.size()));
    for (const std::string* bytes : {&raw, static_cast<const std::string*>(&sealed)}) {
        tw::recovery::Copy copy;
        if (tw::recovery::decodeCopy(*bytes, copy, nullptr)) {
            // What was read is written back the same way.
            tw::recovery::Copy again;
            if (!tw::recovery::decodeCopy(tw::recovery::encodeCopy(copy), again, nullptr))
                __builtin_trap();
        }
        tw::recovery::SessionState state;
        tw::recovery::decodeState(*bytes, state);
    }
    return 0;
}
