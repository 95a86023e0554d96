#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/Secrets.h"
#include "platform/SodiumLoader.h"
#include "support/TestSupport.h"

// Each case runs in a process of its own: the library is opened once per
// process, on its first use. The stored value was sealed under a master key
// of the bytes 1, 2, ... 32.
TEST(SodiumLoader, WithoutTheLibraryNoSecretIsSealedOrOpenedAndTheReasonIsSaid)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static const QString kStored =
        QStringLiteral("dpapi:oKGio6SlpqeoqaqrrK2ur7CxsrO0tba3HEvewMjtFmjVrYRHErAn0MglcAXazuks9Q==");
    struct Case { const char* name; const char* file; const char* said; };
    const Case cases[] = {
        {"the library", "libsodium.so.23", "worked sk-stored"},
        {"missing", "/nonexistent/libsodium.so.23",
         "No secret can be stored or read: the security library \\(/nonexistent/libsodium.so.23\\) could not be "
         "loaded: /nonexistent/libsodium.so.23.*failed the security library"},
        {"another library", "libz.so.1", "\\(libz.so.1\\) lacks functions this program uses.*failed the security"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                tw::SetSodiumLibraryForTests(c.file);
                twtest::TempDir dir;
                std::string key;
                for (char b = 1; b <= 32; ++b)
                    key += b;
                tw::setSecretKeyFile(dir.write(QStringLiteral("Writer.key"), key));
                const QString opened = tw::unprotectSecret(kStored);
                const QString sealed = tw::protectSecret(QStringLiteral("sk-new"));
                const std::string problem = tw::SodiumProblem();
                // Everything works, or nothing is sealed or opened; a plain
                // value of an earlier version still comes back as it is.
                const bool consistent =
                    problem.empty()
                        ? opened == QStringLiteral("sk-stored") && tw::unprotectSecret(sealed) == QStringLiteral("sk-new")
                        : opened.isEmpty() && sealed.isEmpty()
                              && tw::unprotectSecret(QStringLiteral("sk-plain")) == QStringLiteral("sk-plain");
                if (problem.empty())
                    std::fprintf(stderr, "worked %s\n", opened.toUtf8().constData());
                else
                    std::fprintf(stderr, "failed %s\n", problem.c_str());
                std::exit(consistent ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), c.said);
    }
}
