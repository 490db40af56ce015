#pragma once

#include <QPointer>
#include <QTableWidget>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include "shell/NSHomeView.h"

class QSpinBox;

// The table of the home tab's blocks on the preferences' "Home Tab" page,
// with the grid's column and row counts. It keeps the working copy of
// "Home Components", stores every change at once and lays the home tab out
// again after it. Each column is titled with the record key it shows and edits.
class NSHomePreferencesTableView : public QTableWidget
{
    Q_OBJECT

public:
    static inline const QString defaultHomeSize = QStringLiteral("2-4");
    static constexpr int defaultColumns = 2;
    static constexpr int defaultRows = 4;

    explicit NSHomePreferencesTableView(QWidget *parent = nullptr);

    NSHomeView *homeView() const { return m_homeView; }
    void setHomeView(NSHomeView *homeView) { m_homeView = homeView; }
    QVariantList homeComponents() const { return m_homeComponents; }
    // Each is the number field and its stepper in one.
    QSpinBox *componentsInXAxisStepper() const { return m_componentsInXAxisStepper; }
    QSpinBox *componentsInYAxisStepper() const { return m_componentsInYAxisStepper; }

    // The three blocks of a first run.
    static QVariantList defaultHomeComponents();
    // Columns and rows of a "Home Size" text; the defaults where it doesn't
    // say "<columns>-<rows>" or says 0.
    static QPair<int, int> gridSizeOfHomeSize(const QString &homeSize);

    void reloadHomeView();
    void updateHomeView();
    // False when the settings couldn't be written.
    bool saveHomeComponents();

    int numberOfRowsInTableView() const { return int(m_homeComponents.size()); }
    QString tableViewObjectValue(const QString &column, int row) const;
    void tableViewSetObjectValue(const QString &value, const QString &column, int row);

    // Double click on the selected row: an HTML block takes a file's text, a
    // URL block a new address.
    void doubleAction();
    // A grid-size stepper changed.
    void changeStepperValue(QSpinBox *sender);

    // A new block of that type at the grid's top left, one cell large.
    void addHomeComponentOfType(const QString &type);
    void removeHomeComponentAtRow(int row);
    // The block moves one place up (-1) or down (+1) in the list; the later
    // of two overlapping blocks is drawn on top.
    void moveHomeComponentAtRow(int row, int offset);

private:
    void reloadData();
    void replaceRecord(int row, const QVariantMap &record);
    void cellEdited(QTableWidgetItem *item);

    QPointer<NSHomeView> m_homeView;
    QVariantList m_homeComponents;
    QSpinBox *m_componentsInXAxisStepper = nullptr;
    QSpinBox *m_componentsInYAxisStepper = nullptr;
    bool m_reloading = false;
};
