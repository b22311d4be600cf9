#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

#include "data/DbResult.h"
#include "data/GridSource.h"
#include "platform/db/Database.h"

namespace terravol {

// How a grid shows one column; columns are named as the SELECT names them, in any letter case.
//     GridColumn::hide("STATION_ID"), GridColumn::show("STATION", "桩号里程").readOnly().format("0.0#")
struct GridColumn
{
    QString name;
    QString caption; // empty: the column's name
    bool hidden = false;
    bool editable = true;
    QString numberFormat; // "0.0#", "0.000" ...: zeros after the point always shown, "#" only when not zero
    QString dateFormat;   // "yyyy-MM-dd" ...: a date column shown in QDateTime's format

    static GridColumn hide(const QString &name) { return {name, {}, true, true, {}, {}}; }
    static GridColumn show(const QString &name, const QString &caption)
    {
        return {name, caption, false, true, {}, {}};
    }
    GridColumn readOnly() const
    {
        GridColumn column = *this;
        column.editable = false;
        return column;
    }
    GridColumn format(const QString &numberFormat) const
    {
        GridColumn column = *this;
        column.numberFormat = numberFormat;
        return column;
    }
    GridColumn formatDate(const QString &dateFormat) const
    {
        GridColumn column = *this;
        column.dateFormat = dateFormat;
        return column;
    }
};

class GridModel;

// What became of a row that another user changed or deleted since the grid read it.
enum class StaleRow { Changed, Deleted };

// The row a grid is about to write: its values as they will be stored, which a check may change.
class GridRowEdit
{
public:
    int row() const { return m_row; }
    qint64 key() const;
    QVariant value(const QString &column) const;
    QVariant storedValue(const QString &column) const;
    void setValue(const QString &column, const QVariant &value);

private:
    friend class GridModel;

    GridRowEdit(const GridModel &model, int row, QVariantList stored, QVariantList values);

    const GridModel &m_model;
    int m_row;
    QVariantList m_stored;
    QVariantList m_values;
};

// The editable grid model of every grid window. It reads every row of its source at once, so the row count
// is exact on both engines, and keeps the edits of one row pending until the row is written: a view writes
// them when its current row changes and when it loses the focus (DataGrid does both). A write stores only
// the changed columns, every value bound, and only where the stored row still holds what the grid read in
// those columns (as another copy of the program may have stored meanwhile); the same statement answers the
// row as stored, which the grid holds and shows from then on. A refused write puts the row back to what the
// grid read and reports the refusal with its kind (writeRefused); a row that changed or went since it was
// read is shown as stored and reported (staleWriteRefused), so the window shows its message. New rows are
// stored by the data-access classes, which answer the new key, and then shown here (appendStoredRow); deletes
// go through here (removeStoredRow).
//
//     GridModel model(db);
//     model.setColumns({GridColumn::hide("PROJECT_ID"), GridColumn::hide("CONTRACT_ID"),
//                       GridColumn::show("PROJECT_NAME", "工程项目名")});
//     model.load(ContractsAndProjects::projectGrid(contractId));
//     dataGrid->setModel(&model);
//
// Values shown (DisplayRole) follow the column's number format; values edited (EditRole) are texts, and a
// text given to a number column must be a number in the C locale, else the edit is refused.
class GridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // The row check runs before each write; it may change the values to be written, or refuse the write by
    // answering false (after showing its own message), which puts the row back to what the grid read.
    using RowCheck = std::function<bool(GridRowEdit &edit)>;
    // The guarded check runs inside the write's transaction, before the row is written, on the values the row
    // check left: a check of the row against other rows whose reads must still hold when it is written, which
    // first takes the guard that other writers of those rows wait for. As nothing that waits for the user may
    // run inside a writing transaction, it shows nothing: it answers whether the row may be written, or the
    // failure of its reads (told as the write's). A refusal is sent as guardedCheckRefused once the
    // transaction has ended, and the row is put back to what the grid read.
    using GuardedCheck = std::function<DbResult<bool>(const GridRowEdit &edit)>;

    explicit GridModel(Database &db, QObject *parent = nullptr);

    // How the columns are shown; kept across loads. Columns not named are shown under their own name.
    void setColumns(const QList<GridColumn> &columns);
    void setRowCheck(RowCheck check) { m_check = std::move(check); }
    void setGuardedCheck(GuardedCheck check) { m_guardedCheck = std::move(check); }

    // Reads every row of the source, dropping pending edits; on failure the grid is left empty.
    DbError load(const GridSource &source);
    DbError reload();

    int columnOf(const QString &name) const; // -1 when the source has no such column
    bool isHidden(int column) const;
    qint64 key(int row) const;
    int rowOfKey(qint64 key) const; // -1 when no row has it
    // The value as shown, a pending edit included.
    QVariant value(int row, const QString &column) const;

    // Writes the pending row, if any. Answers the refusal (kind None when written or nothing was pending);
    // after a refusal the row shows what the grid read, or what is stored when another user changed it. A row
    // a check refused fails as Other with no text: the row check has told why, the guarded check's refusal is
    // sent (guardedCheckRefused); so does a row changed or deleted by another user since it was read
    // (staleWriteRefused).
    DbError submitPending();
    void revertPending();

    // A key no stored row has, or a row the grid does not have, fails as Other with no text: the database said
    // nothing of it, and the window tells it in its own words.
    // Reads the stored row of that key and shows it after the last row; answers its row.
    DbResult<int> appendStoredRow(qint64 key);
    // Deletes the row from its table; a refused delete leaves it (and answers why).
    DbError removeStoredRow(int row);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    // The row was written; it shows what is stored.
    void rowWritten(int row);
    void writeRefused(int row, const terravol::DbError &error);
    // The guarded check refused the row: the window tells why.
    void guardedCheckRefused(int row);
    // The row was not written: another user changed (in a column being written) or deleted it since the grid
    // read it. The grid shows it as stored now, or no longer.
    void staleWriteRefused(terravol::StaleRow what);

private:
    friend class GridRowEdit;

    enum class WriteEnd { Written, Unchanged, CheckRefused, GuardRefused, Stale, Failed };

    const GridColumn *layoutOf(int column) const;
    WriteEnd write(const GridRowEdit &edit, DbError &error);
    DbError showStaleRow(int row);
    std::optional<QVariantList> readStoredRow(qint64 key, DbError &error);
    bool showStoredRow(int row, DbError &error);
    QVariant shownValue(int row, int column) const;
    bool isNumberColumn(int column) const;
    std::optional<QVariant> numberFromText(int column, const QString &text) const;

    Database &m_db;
    GridSource m_source;
    QHash<QString, GridColumn> m_layout; // by upper-case name
    QStringList m_names;                 // as the source names them
    QList<QMetaType> m_types;            // as the database reports them
    int m_keyColumn = -1;
    QList<QVariantList> m_rows;
    int m_pendingRow = -1;
    QHash<int, QVariant> m_pending; // column -> value
    RowCheck m_check;
    GuardedCheck m_guardedCheck;
    bool m_submitting = false;
};

} // namespace terravol
