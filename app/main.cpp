// vaultpeek: the desktop program.
#include "app/program.h"
#include "platform/message_sink.h"
#include "version.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QMessageBox>
#include <QSurfaceFormat>

#include <cstring>

namespace {

// Used for both kinds of application below, so the help text and the accepted arguments are the
// same either way.
void DescribeOptions(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral("Browses the folders and pack files of computer games."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("PATH"), QStringLiteral("A folder, pack file or file to select at start."),
                                 QStringLiteral("[PATH]"));
}

// --help and --version are answered without a display.
bool AsksForText(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        for (const char* option : {"-h", "--help", "--help-all", "-v", "--version"}) {
            if (std::strcmp(argv[i], option) == 0)
                return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QCommandLineParser parser;
    DescribeOptions(parser);
    // Has to be decided from the raw arguments, since the kind of application is chosen before the
    // parser can run.
    if (AsksForText(argc, argv)) {
        QCoreApplication application(argc, argv);
        QCoreApplication::setApplicationVersion(QStringLiteral(VAULTPEEK_VERSION));
        // Normally prints the text and exits the process itself. The return below is reached when
        // the option was not taken as one, as in "-- --help", where it counts as a positional
        // argument.
        parser.process(application);
        return 0;
    }

    // The view's context is OpenGL 3.3 core; the format must be set before the application exists.
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(24);
    QSurfaceFormat::setDefaultFormat(format);

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vaultpeek"));
    QApplication::setApplicationVersion(QStringLiteral(VAULTPEEK_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("vaultpeek"));
    // Exits with an error message on an unknown option, so nothing below runs in that case.
    parser.process(application);
    // Installed once the application exists, which a message box needs, and before Program is
    // built, so its messages can already be shown.
    platform::SetMessageSink([](const char* caption, const char* text) {
        QMessageBox::warning(nullptr, QString::fromUtf8(caption), QString::fromUtf8(text));
    });

    std::string startPath;
    // A relative path is resolved against the current folder here, and "." and ".." are removed.
    // Only the first argument is used; without one the path stays empty.
    if (!parser.positionalArguments().isEmpty())
        startPath = QDir::cleanPath(QDir::current().absoluteFilePath(parser.positionalArguments().first())).toStdString();
    // Declared after the application, so it is destroyed before it.
    Program program;
    // A failed start skips the run and still gives exit code 0; Stop() is called either way.
    int code = program.Start(startPath) ? program.Run() : 0;
    program.Stop();
    return code;
}
