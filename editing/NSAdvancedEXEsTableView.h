#pragma once

#include "editing/NSAdvancedEXEsTableModel.h"
#include "editing/NSEditableTableView.h"

#include <QPointer>
#include <QVariantList>

class NSDropIconView;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The EXEs table and the pane that shows the selected EXE's icon, run path
// and screen options. The pane is stored into its EXE when the selection
// moves away and when the list is taken back.
class NSAdvancedEXEsTableView : public NSEditableTableView
{
    Q_OBJECT
public:
    explicit NSAdvancedEXEsTableView(QWidget *parent = nullptr);
    ~NSAdvancedEXEsTableView() override;

    // The pane's widget, placed by the window that shows the table.
    QWidget *detailPane() const { return m_pane; }
    NSAdvancedEXEsTableModel &tableModel() { return m_model; }

    void reloadExesWithNewValue(const QVariantList &list);
    // Stores the pane, warns once for every EXE whose run path looks
    // invalid, and gives the list as it is.
    QVariantList exesWithActualValue();

    void removeItem() override;
    void doubleAction();
    void selectNewRunPath();
    void automaticButtonPressed();
    void manualButtonPressed();
    void fullscreenButtonPressed();
    void virtualDesktopButtonPressed();
    void normalWindowsButtonPressed();

    void reloadViewsWithSelectedTableRow();
    void updateLastSelectedExeData();
    void clearViews();
    void setViewsEnabled(bool enabled);

    NSDropIconView *exeIconImageView = nullptr;
    QLineEdit *exeRunPathField = nullptr;
    QPushButton *runPathButton = nullptr;
    QCheckBox *fnToggleCheckBox = nullptr;
    QRadioButton *automaticScreenModeButton = nullptr;
    QRadioButton *manualScreenModeButton = nullptr;
    QRadioButton *fullscreenButton = nullptr;
    QRadioButton *virtualDesktopButton = nullptr;
    QRadioButton *regularWindowsButton = nullptr;
    QComboBox *resolutionComboBox = nullptr;
    QComboBox *colorsComboBox = nullptr;

private:
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;

    NSAdvancedEXEsTableModel m_model;
    QPointer<QWidget> m_pane;
    int m_lastSelectedRow = -1;
};
