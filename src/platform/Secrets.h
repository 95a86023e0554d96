#pragma once
// Per-user protection of secrets such as an AI server key. A protected value
// is "dpapi:" followed by the Base64 text of a nonce and the sealed UTF-8 bytes
// (libsodium secretbox) under a master key that belongs to the user: a random
// key in a file readable only by its owner, in the settings folder, made on
// first use. Keys are never logged or shown.
#include <QString>

namespace tw {

// "" for an empty secret. Also "" when no master key could be read or made:
// a secret is never stored in the clear.
QString protectSecret(const QString& secret);
// "" for an empty text; a text without the "dpapi:" prefix is a plain value of
// an earlier version and comes back unchanged; a protected value that cannot be
// opened (damaged, or made under another master key) gives "".
QString unprotectSecret(const QString& stored);

// The master key file. By default it lives beside the settings file
// (tw::Settings::folder()); tests point it elsewhere. An empty path restores the default.
void setSecretKeyFile(const QString& path);
QString secretKeyFile();

} // namespace tw
