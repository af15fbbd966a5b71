/*
 * Runs a PulseAudio process for one test and points PULSE_SERVER at its socket. The constructor
 * writes the start script, launches the server and sets the variable only once the socket exists;
 * a failure before that fills in the reason, which makes Running false, and leaves the variable
 * alone. The destructor touches the variable only if Running, then ends the process.
 */
#include "tests/app/silent_audio_server.h"

#include <QProcessEnvironment>
#include <QTest>

#include <cstdlib>
#include <filesystem>

namespace {

constexpr char PULSEAUDIO[] = "/usr/bin/pulseaudio";
constexpr int START_MILLISECONDS = 10000;
constexpr int STOP_MILLISECONDS = 3000;

} // namespace

SilentAudioServer::SilentAudioServer()
{
    if (!std::filesystem::exists(PULSEAUDIO)) {
        failure = "no PulseAudio server; scripts/packages.sh installs pulseaudio";
        return;
    }
    std::string socket = folder / "native";
    std::string script = folder.Write(
        "silent.pa", Bytes("load-module module-null-sink sink_name=silent\n"
                           "load-module module-native-protocol-unix auth-anonymous=1 socket=" + socket + "\n"
                           "set-default-sink silent\n"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), QString::fromStdString(folder.Path()));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(folder.Path()));
    server.setProcessEnvironment(environment);
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Staying in the foreground keeps the server a child that terminate can reach, and the idle
    // time of -1 stops it from quitting while no client is connected.
    server.start(QString::fromLatin1(PULSEAUDIO),
                 {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                  QStringLiteral("--log-level=error"), QStringLiteral("-F"), QString::fromStdString(script)});
    if (!QTest::qWaitFor([&] { return std::filesystem::exists(socket); }, START_MILLISECONDS)) {
        failure = "the PulseAudio server did not start";
        return;
    }
    if (const char* set = std::getenv("PULSE_SERVER"))
        previous = set;
    ::setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
}

SilentAudioServer::~SilentAudioServer()
{
    if (Running())
        ::setenv("PULSE_SERVER", previous.c_str(), 1);
    // A polite request first; after three seconds without an exit the process is killed, and the
    // last wait collects it.
    server.terminate();
    if (!server.waitForFinished(STOP_MILLISECONDS))
        server.kill();
    server.waitForFinished(STOP_MILLISECONDS);
}
