// kelvo: the servo configuration window. kelvo FILE.svo opens a servo file
// at start, as Open Config would; --theme draws it light or dark for the run;
// --help, --version and every usage error print and end without a display
// (ui/window_arguments.h). The settings file (kelvo.dat) and the
// ports/ folder sit beside the executable, or in ~/.config/kelvo/ when the
// executable's folder cannot be written to (session/config_place.h).

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/numtext.h"
#include "link/system_serial.h"
#include "session/backups.h"
#include "session/config_place.h"
#include "session/first_language.h"
#include "session/last_folder.h"
#include "session/log_place.h"
#include "session/open_windows.h"
#include "session/preset_folders.h"
#include "session/session.h"
#include "texts/file_texts.h"
#include "texts/launch_texts.h"
#include "texts/window_texts.h"
#include "ui/close_signals.h"
#include "ui/main_window.h"
#include "ui/widgets.h"
#include "ui/window_arguments.h"

namespace {

// The title of the standard error box, which belongs to no command.
QString error_title() {
    return QString::fromStdString(
        kelvo::text_in(kelvo::WindowTexts, "Program.Title", kelvo::LanguageEnglish));
}

// An error escaping a handler is shown in the standard error box and the
// event loop goes on.
class KelvoApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            QMessageBox::critical(nullptr, error_title(), QString::fromLocal8Bit(e.what()));
        } catch (...) {
            QMessageBox::critical(nullptr, error_title(), QString());
        }
        return false;
    }
};

std::vector<std::string> arguments_after_name(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace

int main(int argc, char** argv) {
    using Action = kelvo::ui::WindowArguments::Action;
    // Everything the command line decides comes before the toolkit starts,
    // which needs a display: help, version and the usage errors (status 2).
    const kelvo::ui::WindowArguments arguments =
        kelvo::ui::parse_window_arguments(arguments_after_name(argc, argv));
    if (arguments.action == Action::Help) {
        std::fputs(kelvo::window_usage_text().c_str(), stdout);
        return 0;
    }
    if (arguments.action == Action::Version) {
        std::printf("%s\n", kelvo::window_version_text().c_str());
        return 0;
    }
    if (arguments.action == Action::UnknownOption || arguments.action == Action::ExtraFile ||
        arguments.action == Action::BadTheme) {
        const std::string said =
            arguments.action == Action::UnknownOption ? kelvo::unknown_window_option_text(arguments.argument)
            : arguments.action == Action::ExtraFile   ? kelvo::extra_servo_file_text(arguments.argument)
                                                      : kelvo::bad_theme_text(arguments.argument);
        std::fprintf(stderr, "%s\n", said.c_str());
        return 2;
    }

    const kelvo::ui::CloseSignals close_signals = kelvo::ui::block_close_signals();
    // The toolkit takes its own options out of argv; the file is the one
    // read above, where they were passed over.
    KelvoApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelvo"));
    // The installed desktop entry and icon, so that the desktop shows the
    // window with the menu entry's name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.kelvo.Kelvo"));
    if (QIcon::hasThemeIcon(QStringLiteral("kelvo")))
        QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("kelvo")));
    QApplication::setFont(kelvo::ui::kelvo_font(12));
    try {
        // Where the settings and ports/ are kept, chosen once for the run.
        const kelvo::ConfigPlace place = kelvo::config_place_for_this_run();
        const std::string problem = kelvo::prepare_config_place(place);
        if (!problem.empty()) std::fprintf(stderr, "%s\n", kelvo::window_problem_line(problem).c_str());

        kelvo::SessionOptions options;
        options.settings_file = place.settings_file;
        options.ports_parent = place.ports_parent;
        options.device = kelvo::make_system_serial();
        options.backups_folder = kelvo::backups_folder();
        options.state_folder = kelvo::state_folder();
        options.presets = kelvo::preset_folders_for_this_run();
        options.windows_folder = kelvo::windows_folder();
        // A line per transfer in the support log; every byte in the trace
        // when KELVO_TRACE asks for it.
        const kelvo::LogPlace logs = kelvo::log_place_for_this_run();
        options.log_file = logs.support_log;
        options.trace = logs.trace;
        options.program = "kelvo";
        options.log_lost = [](const kelvo::FileProblem& p) {
            std::fprintf(stderr, "kelvo: %s\n", kelvo::file_problem_text(p, kelvo::LanguageEnglish).c_str());
        };
        options.decimal_separator = kelvo::locale_decimal_separator();
        options.locale = kelvo::user_message_locale();
        // The session outlives the window: everything the window shows is
        // the session's.
        kelvo::Session session(std::move(options));
        if (arguments.theme) session.use_theme_for_run(*arguments.theme);
        kelvo::ui::MainWindow window(session);
        kelvo::ui::close_on_signals(close_signals, window);
        window.show();
        if (!arguments.file.empty()) {
            // Once the window is up, so that a question or an error box
            // stands over it.
            std::error_code ec;
            const std::filesystem::path file = std::filesystem::absolute(arguments.file, ec);
            const QString name =
                QFile::decodeName(QByteArray::fromStdString(ec ? arguments.file : file.string()));
            QTimer::singleShot(0, &window, [&window, name] { window.open_servo_file(name); });
        }
        return app.exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, error_title(), QString::fromLocal8Bit(e.what()));
    } catch (...) {
        QMessageBox::critical(nullptr, error_title(), QString());
    }
    // The window could not go on: said in the box, and not a success.
    return 1;
}
