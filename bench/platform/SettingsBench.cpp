#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "platform/Secrets.h"
#include "platform/Settings.h"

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
    ~Store() { tw::Settings::setFile(dir.filePath("unused.ini")); }
};

void SettingsRead(benchmark::State& state)
{
    Store store;
    for (auto _ : state)
        benchmark::DoNotOptimize(tw::Settings::getInt("Settings", "Value7", 0));
}
BENCHMARK(SettingsRead);

void SettingsWrite(benchmark::State& state)
{
    Store store;
    int i = 0;
    for (auto _ : state)
        tw::Settings::setInt("Settings", "Counter", ++i);
}
BENCHMARK(SettingsWrite);

void SecretRoundTrip(benchmark::State& state)
{
    QTemporaryDir dir;
    tw::setSecretKeyFile(dir.filePath("Writer.key"));
    for (auto _ : state)
        benchmark::DoNotOptimize(tw::unprotectSecret(tw::protectSecret("sk-0123456789abcdef")));
    tw::setSecretKeyFile(QString());
}
BENCHMARK(SecretRoundTrip);

} // namespace

BENCHMARK_MAIN();
