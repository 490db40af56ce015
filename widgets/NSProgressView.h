#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <atomic>
#include <functional>

class QLabel;
class QRXProgressBar;

// One bit per caller of the shared progress panel.
using ProgressPriority = qint32;

enum : ProgressPriority {
    ProgressPriorityServerList = 1,       // loading the catalogue list into the library
    ProgressPriorityLocalList = 2,        // loading the local list into the library
    ProgressPriorityDescription = 4,      // an entry's description, on choosing a tile or row
    ProgressPrioritySortBySize = 8,       // sorting the library list by size
    ProgressPriorityNeededResources = 16, // the needed-resources window's fixes
    ProgressPriorityPartitionRipper = 32,
    ProgressPriorityEngineCompressor = 64,
    ProgressPriorityDeveloperUpload = 128, // developer uploads and catalogue edits
    ProgressPriorityPortPage = 256,        // the port page's wrapper work
};

// The progress strip at the bottom of the main window: a status line, a
// subtitle line and a bar. Every caller shows, updates and closes it with its
// own bit; the panel keeps the sum of the bits shown, stays open while any is
// set, and takes a caller's texts only while its bit is not below that sum.
// Every operation may be called from any thread: the changes are posted to the
// main thread, and the test of a setter is made at once against the sum as the
// main thread last left it.
class NSProgressView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int ClosedHeight = 0;
    static constexpr int ShownHeight = 111;
    static constexpr quint64 BarMaxValue = 1000;

    // The active theme's colour dictionary ("Background color", "Progress bar
    // color", as hexadecimal texts or colours); read again on every
    // "UpdateThemeComponents".
    using ThemePropertiesReader = std::function<QVariantMap()>;

    explicit NSProgressView(QWidget *parent = nullptr);
    ~NSProgressView() override;

    // The shared panel; nothing before one registers itself.
    void setInstanceEqualsToSelf();
    static NSProgressView *sharedInstance();

    bool showWithPriority(ProgressPriority priority);
    bool closeWithPriority(ProgressPriority priority);
    bool setMessage(const QString &message, ProgressPriority priority);
    bool setSubtitle(const QString &subtitle, ProgressPriority priority);
    // Thousandths of the bar; turns the indeterminate look off.
    bool setCurrentValue(qint64 value, ProgressPriority priority);
    bool setIndeterminate(bool indeterminate, ProgressPriority priority);

    // Main thread. Lays the panel and the main content out for that height:
    // the open panel pushes the content up rather than covering it.
    void setHeight(int height);
    // Main thread. Reads the theme's colours again and redraws.
    void reloadColors();

    ProgressPriority dialogPriority() const { return m_dialogPriority.load(); }
    void setDialogPriority(ProgressPriority priority) { m_dialogPriority.store(priority); }
    QWidget *mainBackground() const { return m_mainBackground; }
    void setMainBackground(QWidget *mainBackground);

    void setThemePropertiesReader(ThemePropertiesReader reader);

    QLabel *progressStatus() const { return m_progressStatus; }
    QLabel *progressSubtitle() const { return m_progressSubtitle; }
    QRXProgressBar *progressBar() const { return m_progressBar; }

    // The colours in use: the theme's, or the built-in ones it lacks.
    QColor backgroundColor() const { return m_backgroundColor; }
    QColor progressBarColor() const { return m_progressBarColor; }

    static QColor defaultBackgroundColor() { return QColor(10, 24, 33); }
    static QColor defaultProgressBarColor() { return QColor(65, 155, 248); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool accepts(ProgressPriority priority) const;
    void post(std::function<void()> change);
    void applyShow(ProgressPriority priority);
    void applyClose(ProgressPriority priority);
    void applySubtitle(const QString &subtitle);
    void applyIndeterminate(bool indeterminate);
    void layOut();
    void watchSuperview();

    QLabel *m_progressStatus = nullptr;
    QLabel *m_progressSubtitle = nullptr;
    QRXProgressBar *m_progressBar = nullptr;
    // Written on the main thread only; read by setters on any thread.
    std::atomic<ProgressPriority> m_dialogPriority{0};
    QPointer<QWidget> m_mainBackground;
    QPointer<QWidget> m_watchedSuperview;
    int m_height = ClosedHeight;
    ThemePropertiesReader m_themePropertiesReader;
    QColor m_backgroundColor = defaultBackgroundColor();
    QColor m_progressBarColor = defaultProgressBarColor();
};
