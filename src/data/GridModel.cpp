/*
 * Backs an editable table with the rows of one SELECT and writes edits back a row at a time. load
 * fills the names, types and rows, which share column positions, and data lays the pending edits
 * over them. setData gathers edits for a single row; submitPending runs the row check on them and
 * hands them to write, which issues one conditional UPDATE inside a transaction. The outcome
 * decides which signal is sent and whether the row is read again. Pending state is cleared before
 * views are told to redraw, so they read settled values.
 */
#include "data/GridModel.h"

#include <cmath>

#include <QLocale>
#include <QSqlField>
#include <QSqlRecord>

#include "core/NumberText.h"
#include "platform/db/ValueKinds.h"

namespace terravol {

namespace {

// "0.0#": as many decimals as there are zeros after the point, and up to one more per "#" when not zero.
QString formatNumber(double value, const QString &format)
{
    // With "0.0#" least is 1 and most is 2: 12 is first "12.00", then "12.0", while 12.25 stays as
    // it is. What stands before the point plays no part, and a format without a point gives no
    // decimals.
    const qsizetype point = format.indexOf(QLatin1Char('.'));
    const QString decimals = point < 0 ? QString() : format.mid(point + 1);
    const int least = int(decimals.count(QLatin1Char('0')));
    const int most = least + int(decimals.count(QLatin1Char('#')));
    QString text = QString::number(value, 'f', most);
    if (most > least) {
        // The length that still holds the required decimals, below which no zero is cut. With
        // "0.#", 12 is first "12.0" and keep is 3; that leaves "12.", so the bare point goes
        // afterwards.
        const qsizetype keep = text.size() - (most - least);
        while (text.size() > keep && text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    // A small negative number rounds to a signed zero: -0.001 in "0.0#" is "-0.0" by now and is
    // shown as "0.0".
    if (text.startsWith(QLatin1Char('-')) && text.toDouble() == 0)
        text.remove(0, 1);
    return text;
}

bool isNumberType(QMetaType type)
{
    return type.id() == QMetaType::Double || type.id() == QMetaType::Float || isWholeNumber(type);
}

// A stored value that is no finite number is shown as such, to be typed over.
QString unusableNumberText()
{
    return QString::fromUtf8(UnusableNumberText);
}

bool isUnusableNumber(const QVariant &value)
{
    return !value.isNull() && value.typeId() == QMetaType::Double && !std::isfinite(value.toDouble());
}

// What a view offers for editing a number: its shortest exact text.
QString editText(const QVariant &value)
{
    if (value.isNull())
        return {};
    if (isUnusableNumber(value))
        return unusableNumberText();
    // Fifteen significant digits offer 0.1 as "0.1", where seventeen would give
    // "0.10000000000000001". Whole numbers go their own way, as 'g' would turn a very long one
    // into an exponent.
    return isWholeNumber(value.metaType()) ? QString::number(value.toLongLong())
                                           : QString::number(value.toDouble(), 'g', 15);
}

} // namespace

GridRowEdit::GridRowEdit(const GridModel &model, int row, QVariantList stored, QVariantList values)
    : m_model(model), m_row(row), m_stored(std::move(stored)), m_values(std::move(values))
{}

qint64 GridRowEdit::key() const
{
    // Taken from the row as read, so a check that sets the key column does not change which row
    // the UPDATE looks for.
    return m_stored.value(m_model.m_keyColumn).toLongLong();
}

QVariant GridRowEdit::value(const QString &column) const
{
    return m_values.value(m_model.columnOf(column));
}

QVariant GridRowEdit::storedValue(const QString &column) const
{
    return m_stored.value(m_model.columnOf(column));
}

void GridRowEdit::setValue(const QString &column, const QVariant &value)
{
    const int index = m_model.columnOf(column);
    if (index >= 0)
        m_values[index] = value;
}

GridModel::GridModel(Database &db, QObject *parent) : QAbstractTableModel(parent), m_db(db) {}

void GridModel::setColumns(const QList<GridColumn> &columns)
{
    m_layout.clear();
    // Keyed in upper case because layoutOf searches that way; of two entries for one name the
    // later one wins.
    for (const GridColumn &column : columns)
        m_layout.insert(column.name.toUpper(), column);
    if (!m_names.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 0, int(m_names.size()) - 1);
}

DbError GridModel::load(const GridSource &source)
{
    beginResetModel();
    // reload passes m_source itself, so this member must stay intact here: source is read again
    // below for the query and the key column.
    m_source = source;
    m_rows.clear();
    m_names.clear();
    m_types.clear();
    m_keyColumn = -1;
    m_pendingRow = -1;
    m_pending.clear();
    QSqlRecord columns;
    std::optional<QList<QVariantList>> rows = m_db.queryValues(source.select, source.params, &columns);
    DbError error = m_db.lastError();
    if (rows) {
        for (int i = 0; i < columns.count(); ++i) {
            m_names.append(columns.fieldName(i));
            m_types.append(columns.field(i).metaType());
        }
        m_keyColumn = columnOf(source.keyColumn);
        m_rows = std::move(*rows);
    }
    endResetModel();
    return error;
}

DbError GridModel::reload()
{
    return load(m_source);
}

int GridModel::columnOf(const QString &name) const
{
    for (int i = 0; i < m_names.size(); ++i)
        if (m_names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const GridColumn *GridModel::layoutOf(int column) const
{
    const auto found = m_layout.constFind(m_names.value(column).toUpper());
    return found == m_layout.constEnd() ? nullptr : &found.value();
}

bool GridModel::isHidden(int column) const
{
    const GridColumn *layout = layoutOf(column);
    return layout && layout->hidden;
}

bool GridModel::isNumberColumn(int column) const
{
    const GridColumn *layout = layoutOf(column);
    // A number format alone makes a column numeric, whatever type the database reports, so texts
    // typed into it are parsed as numbers too.
    return (layout && !layout->numberFormat.isEmpty()) || isNumberType(m_types.value(column));
}

// Numbers are typed in the C locale; an empty text is no number (NULL), nor is "nan" or "inf", which the
// locale reads but no length, elevation or chainage can be.
std::optional<QVariant> GridModel::numberFromText(int column, const QString &text) const
{
    const QString trimmed = text.trimmed();
    const QMetaType type = m_types.value(column);
    // A null QVariant is an accepted NULL, while nullopt refuses the text. In a whole-number
    // column "12" gives 12 and "12.5" is refused; in another number column " 12.50 " gives 12.5.
    if (trimmed.isEmpty())
        return QVariant(isWholeNumber(type) ? QMetaType(QMetaType::LongLong) : QMetaType(QMetaType::Double));
    bool isNumber = false;
    const QVariant value = isWholeNumber(type) ? QVariant(QLocale::c().toLongLong(trimmed, &isNumber))
                                               : QVariant(QLocale::c().toDouble(trimmed, &isNumber));
    if (!isNumber || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return value;
}

qint64 GridModel::key(int row) const
{
    return m_rows.value(row).value(m_keyColumn).toLongLong();
}

int GridModel::rowOfKey(qint64 key) const
{
    for (int row = 0; row < m_rows.size(); ++row)
        if (this->key(row) == key)
            return row;
    return -1;
}

QVariant GridModel::shownValue(int row, int column) const
{
    // A pending edit hides the stored value until the row is submitted or reverted. A pending NULL
    // counts as well, hence the search by column instead of a test of the value.
    if (row == m_pendingRow) {
        const auto pending = m_pending.constFind(column);
        if (pending != m_pending.constEnd())
            return pending.value();
    }
    return m_rows.value(row).value(column);
}

QVariant GridModel::value(int row, const QString &column) const
{
    return shownValue(row, columnOf(column));
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_names.size());
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const QVariant value = shownValue(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole: {
        const GridColumn *layout = layoutOf(index.column());
        if (isUnusableNumber(value))
            return unusableNumberText();
        if (layout && !layout->numberFormat.isEmpty() && !value.isNull())
            return formatNumber(value.toDouble(), layout->numberFormat);
        // The desktop file hands dates back as ISO texts.
        if (layout && !layout->dateFormat.isEmpty() && !value.isNull())
            return value.toDateTime().toString(layout->dateFormat);
        return value;
    }
    case Qt::EditRole: return isNumberColumn(index.column()) ? QVariant(editText(value)) : value;
    case Qt::TextAlignmentRole:
        return isNumberColumn(index.column()) ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    default: return {};
    }
}

bool GridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    QVariant stored = value;
    // Only texts are parsed; a value handed over in another type is kept as it comes, which is why
    // the test for a finite number follows separately.
    if (isNumberColumn(index.column()) && value.typeId() == QMetaType::QString) {
        const std::optional<QVariant> number = numberFromText(index.column(), value.toString());
        if (!number)
            return false;
        stored = *number;
    }
    if (isUnusableNumber(stored))
        return false;
    const int row = index.row();
    // A refused write of the row being left is told through writeRefused.
    if (m_pendingRow >= 0 && m_pendingRow != row)
        passOver(submitPending());
    if (row >= m_rows.size() || shownValue(row, index.column()) == stored)
        return true;
    m_pendingRow = row;
    m_pending.insert(index.column(), stored);
    emit dataChanged(index, index);
    return true;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    const GridColumn *layout = layoutOf(section);
    return layout && !layout->caption.isEmpty() ? layout->caption : m_names.value(section);
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const GridColumn *layout = layoutOf(index.column());
    // The key finds the row for UPDATE and DELETE, so it is not editable whatever the layout says.
    // A column without a layout is editable.
    const bool editable = index.column() != m_keyColumn && !(layout && !layout->editable);
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | (editable ? Qt::ItemIsEditable : Qt::NoItemFlags);
}

void GridModel::revertPending()
{
    // Cleared before the signal, since a view answers dataChanged by calling data, which must find
    // the stored values again.
    const int row = m_pendingRow;
    m_pendingRow = -1;
    m_pending.clear();
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

DbError GridModel::submitPending()
{
    // A message shown by the check or by the window moves the focus, which a view answers by submitting.
    if (m_submitting || m_pendingRow < 0)
        return {};
    m_submitting = true;
    const int row = m_pendingRow;
    // A row read as [7, "A", 12.5] with pending {2: 13} becomes [7, "A", 13]. Both lists go into
    // the edit, as write finds the changed columns by comparing them.
    QVariantList values = m_rows.at(row);
    for (auto pending = m_pending.cbegin(); pending != m_pending.cend(); ++pending)
        values[pending.key()] = pending.value();
    GridRowEdit edit(*this, row, m_rows.at(row), values);
    // The check runs while the edits are still pending, so the grid goes on showing them behind a
    // message it opens. After it, the edit object alone carries them.
    const bool checked = !m_check || m_check(edit);
    m_pendingRow = -1;
    m_pending.clear();
    DbError error;
    const WriteEnd end = checked ? write(edit, error) : WriteEnd::CheckRefused;
    m_submitting = false;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    // These signals go out last, with m_submitting off and nothing pending, so a handler may
    // submit or load again.
    switch (end) {
    case WriteEnd::Written: emit rowWritten(row); return {};
    case WriteEnd::Unchanged: return {};
    case WriteEnd::Failed: emit writeRefused(row, error); return error;
    case WriteEnd::Stale: return showStaleRow(row);
    case WriteEnd::GuardRefused: emit guardedCheckRefused(row); break;
    case WriteEnd::CheckRefused: break;
    }
    return {DbErrorKind::Other, QString()};
}

// The changed columns are written only where the stored row still holds, in each of them, what the grid read:
// a value that another user stored since then is never overwritten unseen. The write answers the row as it
// stores it (a server rounds a number to its column's scale), which the grid holds from then on.
GridModel::WriteEnd GridModel::write(const GridRowEdit &edit, DbError &error)
{
    QStringList assignments;
    QStringList conditions;
    QVariantList params;
    QVariantList readValues;
    for (int column = 0; column < m_names.size(); ++column) {
        // Compared after the row check, so a value the check set back to what was read drops out
        // of the statement, and one it changed joins it.
        if (edit.m_values.at(column) == edit.m_stored.at(column))
            continue;
        assignments.append(m_names.at(column) + QStringLiteral(" = ?"));
        params.append(edit.m_values.at(column));
        // A plain "=" is not true for NULL, so a cell read as NULL could not be written; both of
        // these forms match NULL with NULL.
        conditions.append(m_names.at(column)
                          + (m_db.isServer() ? QStringLiteral(" IS NOT DISTINCT FROM ?") : QStringLiteral(" IS ?")));
        readValues.append(edit.m_stored.at(column));
    }
    if (assignments.isEmpty())
        return WriteEnd::Unchanged;
    // Values are bound in the order of the marks: for columns A and B that is new A, new B, the
    // key, read A, read B.
    params.append(edit.key());
    params.append(readValues);
    const QString update = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ? AND %4 RETURNING %5")
                               .arg(m_source.table, assignments.join(QStringLiteral(", ")), m_source.keyColumn,
                                    conditions.join(QStringLiteral(" AND ")), m_names.join(QStringLiteral(", ")));
    WriteEnd end = WriteEnd::Written;
    QVariantList stored;
    error = inTransaction(m_db, [&] {
        if (m_guardedCheck) {
            const DbResult<bool> allowed = m_guardedCheck(edit);
            if (!allowed)
                return allowed.error();
            if (!*allowed) {
                // A refusal is no database error: the transaction ends with nothing written and
                // the outcome travels in end.
                end = WriteEnd::GuardRefused;
                return DbError{};
            }
        }
        const std::optional<QList<QVariantList>> written = m_db.queryValues(update, params);
        if (!written)
            return m_db.lastError();
        // No row came back: either the key is gone or a changed column no longer holds what was
        // read. showStaleRow tells the two apart.
        if (written->isEmpty())
            end = WriteEnd::Stale;
        else
            stored = written->first();
        return DbError{};
    });
    if (error.isError())
        return WriteEnd::Failed;
    // Replaced only once the transaction has reported no error, so a failure leaves the row as
    // read. RETURNING lists m_names in order, which keeps the positions right.
    if (end == WriteEnd::Written)
        m_rows[edit.row()] = stored;
    return end;
}

// A row another user changed or deleted since the grid read it is shown as stored now, or no longer.
DbError GridModel::showStaleRow(int row)
{
    DbError readError;
    const bool gone = !showStoredRow(row, readError);
    // showStoredRow answers true for a failed read as well, so gone means something only after
    // this test.
    if (readError.isError()) {
        emit writeRefused(row, readError); // whether another user changed the row cannot be told
        return readError;
    }
    emit staleWriteRefused(gone ? StaleRow::Deleted : StaleRow::Changed);
    return {DbErrorKind::Other, QString()};
}

std::optional<QVariantList> GridModel::readStoredRow(qint64 key, DbError &error)
{
    QVariantList params = m_source.params;
    params.append(key);
    // Wrapping the source keeps its own condition, so a row that no longer meets it counts as not
    // found. The source's marks come first in the text, hence the key is bound last.
    const std::optional<QList<QVariantList>> rows = m_db.queryValues(
        QStringLiteral("SELECT * FROM (%1) grid_row WHERE %2 = ?").arg(m_source.select, m_source.keyColumn), params);
    error = m_db.lastError();
    if (!rows || rows->isEmpty())
        return std::nullopt;
    return rows->first();
}

// Shows what the database holds for the row now; a row that is no longer stored leaves the grid (false).
bool GridModel::showStoredRow(int row, DbError &error)
{
    const std::optional<QVariantList> stored = readStoredRow(key(row), error);
    if (stored) {
        m_rows[row] = *stored;
    } else if (!error.isError()) {
        beginRemoveRows({}, row, row);
        m_rows.removeAt(row);
        endRemoveRows();
        return false;
    }
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    return true;
}

DbResult<int> GridModel::appendStoredRow(qint64 key)
{
    passOver(submitPending()); // told through writeRefused
    DbError error;
    const std::optional<QVariantList> stored = readStoredRow(key, error);
    if (!stored)
        return error.isError() ? error : DbError{DbErrorKind::Other, QString()};
    // Counted after the submit above, which can take a stale row out of the grid.
    const int row = int(m_rows.size());
    beginInsertRows({}, row, row);
    m_rows.append(*stored);
    endInsertRows();
    return row;
}

DbError GridModel::removeStoredRow(int row)
{
    if (row < 0 || row >= m_rows.size())
        return {DbErrorKind::Other, QString()};
    // Dropped before the delete, so these edits cannot pass to the row that takes this number.
    // They are lost even when the delete is refused.
    if (m_pendingRow == row)
        revertPending();
    if (!m_db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(m_source.table, m_source.keyColumn), {key(row)}))
        return m_db.lastError();
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    // With row 3 removed, edits pending on row 5 belong to row 4. The shift comes before
    // endRemoveRows because views may read data again on its signal.
    if (m_pendingRow > row)
        --m_pendingRow;
    endRemoveRows();
    return {};
}

} // namespace terravol
