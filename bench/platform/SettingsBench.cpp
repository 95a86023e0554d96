/*
 * Times a settings read, a settings write and the protecting and unprotecting of a secret, with
 * files in temporary folders. The settings benchmarks each make a Store, which points the shared
 * settings at a file of 200 values. Each benchmark checks its last result after the loop.
 */
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "platform/Secrets.h"
#include "platform/Settings.h"
#include "support/DidWork.h"

namespace {

// A settings file with a realistic number of values.
struct Store {
    QTemporaryDir dir;
    Store()
    {
        tw::Settings::setFile(dir.filePath("Writer.ini"));
        for (int i = 0; i < 200; ++i)
            tw::Settings::setString("Settings", QString("Value%1").arg(i), QString("text %1").arg(i));
    }
    // Runs before the folder member is destroyed, so the settings let go of Writer.ini before it
    // is deleted.
    ~Store() { tw::Settings::setFile(dir.filePath("unused.ini")); }
};

void SettingsRead(benchmark::State& state)
{
    Store store;
    QString read;
    for (auto _ : state) {
        // The default is empty, so a missing value fails the check below.
        read = tw::Settings::getString("Settings", "Value7", QString());
        benchmark::DoNotOptimize(read);
    }
    benchsupport::requireWork(state, read == QStringLiteral("text 7"), "the value read back");
}
BENCHMARK(SettingsRead);

void SettingsWrite(benchmark::State& state)
{
    Store store;
    // Rises with each pass, so each write stores a new value.
    int i = 0;
    for (auto _ : state)
        tw::Settings::setInt("Settings", "Counter", ++i);
    benchsupport::requireWork(state, tw::Settings::getInt("Settings", "Counter", 0) == i, "the value written");
}
BENCHMARK(SettingsWrite);

void SecretRoundTrip(benchmark::State& state)
{
    QTemporaryDir dir;
    tw::setSecretKeyFile(dir.filePath("Writer.key"));
    bool same = false;
    for (auto _ : state) {
        const auto back = tw::unprotectSecret(tw::protectSecret("sk-0123456789abcdef"));
        same = back == QStringLiteral("sk-0123456789abcdef");
        benchmark::DoNotOptimize(back);
    }
    benchsupport::requireWork(state, same, "the secret read back");
    tw::setSecretKeyFile(QString());
}
BENCHMARK(SecretRoundTrip);

} // namespace

BENCHMARK_MAIN();
