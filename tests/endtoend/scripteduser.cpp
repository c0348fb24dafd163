// A scripted user for the main program's windows, loaded into the real quarn process by the
// end-to-end tests (LD_PRELOAD): the program itself is not changed and knows nothing of it. It
// does only what a user does: it waits for a page of the active modal window, types into its
// controls and presses its buttons, found by control id (each control's object name is its id, a
// page's is "dialog" and its template id), so every value goes through the dialogs' own data
// exchange and checks, and every step through their own Next, Finish and Save handlers.
//
// Without $QUARN_E2E_SCRIPT it does nothing. The script holds one step a line:
//   page ID          wait until the active modal window shows the page of template ID
//   text ID VALUE    type VALUE (the rest of the line) into the control ID of the page
//   click ID         click the button ID of the page, else of the window (Next, Finish, Cancel)
//   save PATH        wait for the file dialog, type PATH into its name field and press Save
// What it saw and did goes to <script>.log, one line a step: "page ID <heading text>", "text ID",
// "click ID", "save PATH", then "done"; a step that cannot be done is logged as "failed: ..." and
// the window is cancelled, so the program still ends by itself. With $QUARN_SHOT_DIR set the
// window is saved there as a picture whenever a button is clicked, as wizard_<page ID>.png.
#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

#include <cstdlib>

namespace
{

// How long one step may wait for its window (a loaded machine is slow to open one).
constexpr int kStepTimeoutMs = 60000;
// The heading of every wizard page.
constexpr int kHeadingId = 1001;

struct Step {
    QString verb;
    QString id;
    QString value;
};

class ScriptedUser : public QObject
{
public:
    explicit ScriptedUser(const QString& script) : QObject(qApp), m_log(script + QStringLiteral(".log"))
    {
        QFile file(script);
        if (file.open(QIODevice::ReadOnly)) {
            for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
                const QString verb = line.section(QLatin1Char(' '), 0, 0);
                if (!verb.isEmpty())
                    m_steps.push_back({verb, line.section(QLatin1Char(' '), 1, 1), line.section(QLatin1Char(' '), 2)});
            }
        }
        m_log.open(QIODevice::WriteOnly | QIODevice::Truncate);
        if (m_steps.isEmpty())
            Log(QStringLiteral("failed: no script ") + script);
        m_clock.start();
        connect(&m_timer, &QTimer::timeout, this, [this]() { Tick(); });
        m_timer.start(50);
    }

private:
    void Log(const QString& line)
    {
        m_log.write((line + QLatin1Char('\n')).toUtf8());
        m_log.flush();
    }

    void Fail(const QString& why)
    {
        Log(QStringLiteral("failed: ") + why);
        m_timer.stop();
        if (QWidget* modal = QApplication::activeModalWidget())
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
    }

    // The window as it is when a button is pressed, the page's values filled in.
    void Shoot() const
    {
        const QString shots = QString::fromLocal8Bit(qgetenv("QUARN_SHOT_DIR"));
        if (shots.isEmpty() || !m_window)
            return;
        QDir().mkpath(shots);
        m_window->grab().save(shots + QStringLiteral("/wizard_") + m_pageId + QStringLiteral(".png"));
    }

    QWidget* Find(const QString& id) const
    {
        QWidget* w = m_page ? m_page->findChild<QWidget*>(id) : nullptr;
        if (!w && m_window)
            w = m_window->findChild<QWidget*>(id);
        return w;
    }

    // Does the steps that need no waiting; false when the current one must wait for a window.
    bool DoStep(const Step& step)
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (step.verb == QLatin1String("page")) {
            QWidget* page = modal ? modal->findChild<QWidget*>(QStringLiteral("dialog") + step.id) : nullptr;
            if (!page || !page->isVisible())
                return false;
            m_window = modal;
            m_page = page;
            auto* heading = page->findChild<QLabel*>(QString::number(kHeadingId));
            Log(QStringLiteral("page ") + step.id + QLatin1Char(' ') + (heading ? heading->text() : QString()));
            m_pageId = step.id;
            return true;
        }
        if (step.verb == QLatin1String("text")) {
            QWidget* w = Find(step.id);
            if (auto* edit = qobject_cast<QLineEdit*>(w))
                edit->setText(step.value);
            else if (auto* lines = qobject_cast<QPlainTextEdit*>(w))
                lines->setPlainText(step.value);
            else {
                Fail(QStringLiteral("no edit ") + step.id);
                return true;
            }
            Log(QStringLiteral("text ") + step.id);
            return true;
        }
        if (step.verb == QLatin1String("click")) {
            auto* button = qobject_cast<QAbstractButton*>(Find(step.id));
            if (!button || !button->isEnabled()) {
                Fail(QStringLiteral("no enabled button ") + step.id);
                return true;
            }
            Log(QStringLiteral("click ") + step.id);
            Shoot();
            button->click();
            return true;
        }
        if (step.verb == QLatin1String("save")) {
            auto* files = qobject_cast<QFileDialog*>(modal);
            if (!files)
                return false;
            // As a user does it: the path typed into the name field, then the Save button.
            const QString path = step.id + (step.value.isEmpty() ? QString() : QLatin1Char(' ') + step.value);
            auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            auto* buttons = files->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            QPushButton* save = buttons ? buttons->button(QDialogButtonBox::Save) : nullptr;
            if (!name || !save) {
                Fail(QStringLiteral("no name field or Save button"));
                return true;
            }
            name->setText(path);
            if (!save->isEnabled()) {
                Fail(QStringLiteral("Save is not enabled for ") + path);
                return true;
            }
            Log(QStringLiteral("save ") + path);
            m_page = nullptr;
            m_window = nullptr;
            save->click();
            return true;
        }
        Fail(QStringLiteral("unknown step ") + step.verb);
        return true;
    }

    void Tick()
    {
        while (m_timer.isActive() && m_next < m_steps.size()) {
            if (!DoStep(m_steps[m_next])) {
                if (m_clock.elapsed() > kStepTimeoutMs)
                    Fail(QStringLiteral("timed out at ") + m_steps[m_next].verb + QLatin1Char(' ') +
                         m_steps[m_next].id);
                return;
            }
            ++m_next;
            m_clock.restart();
        }
        if (m_timer.isActive()) {
            Log(QStringLiteral("done"));
            m_timer.stop();
        }
    }

    QVector<Step> m_steps;
    qsizetype m_next = 0;
    QFile m_log;
    QTimer m_timer;
    QElapsedTimer m_clock;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_page;
    QString m_pageId;
};

void StartScriptedUser()
{
    const QByteArray script = qgetenv("QUARN_E2E_SCRIPT");
    if (!script.isEmpty())
        new ScriptedUser(QString::fromLocal8Bit(script));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(StartScriptedUser)
