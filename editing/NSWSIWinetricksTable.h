#pragma once

#include "editing/NSEditableTableView.h"
#include "editing/NSWSIWinetricksTableModel.h"

#include <QMap>

#include <functional>
#include <memory>

class NSMarrowgateClient;
class QCheckBox;
class QDialog;

// The winetricks table of the description editor, with its engine-change
// dialogs and the video-card window for one entry's condition.
class NSWSIWinetricksTable : public NSEditableTableView
{
    Q_OBJECT
public:
    using EngineList = std::function<QMap<QString, QString>()>;

    // The engines on offer are `client`'s.
    explicit NSWSIWinetricksTable(std::shared_ptr<NSMarrowgateClient> client, QWidget *parent = nullptr);

    NSWSIWinetricksTableModel &tableModel() { return m_model; }
    QStringList array() const { return m_model.array(); }
    void setArray(const QStringList &winetricks) { m_model.setArray(winetricks); }
    void reloadTable();
    // Where the engines on offer come from; read off the main thread.
    void setEngineList(EngineList engines) { m_engines = std::move(engines); }

    void addWinetrick();
    // Asks for the engine once the engines on offer have been fetched, and
    // returns before.
    void addEngineChange();
    void moveItemUp();
    void moveItemDown();
    void setVideoCardsForAction();
    void setVideoCardsForActionConfirmation();
    QString stringWithSelectedVideoCards() const;

    QDialog *setVideoCardWindow = nullptr;
    QList<QCheckBox *> videoCardCheckBoxes;

    using NSEditableTableView::edit;

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;

private:
    QList<bool> checkedFamilies() const;
    void addEngineChangeAmong(const QMap<QString, QString> &engines);

    NSWSIWinetricksTableModel m_model;
    EngineList m_engines;
};
