#include "db/Schema.h"

#include "db/DbError.h"
#include "db/SqlStatement.h"
#include "db/Transaction.h"

#include <QSqlDriver>

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

using enum ColumnType;

using Columns = std::vector<ColumnDef>;

// Columns written as in a CREATE TABLE: "NAME TYPE, ...", each TYPE one of
// INTEGER, REAL, TEXT and BLOB (REAL becomes DOUBLE PRECISION and BLOB
// BYTEA on PostgreSQL).
Columns columns(QStringView columnList)
{
    Columns result;
    if (columnList.trimmed().isEmpty())
        return result;
    for (QStringView column : columnList.split(u',')) {
        const QList<QStringView> words = column.trimmed().split(u' ');
        const QStringView type = words.size() == 2 ? words[1] : QStringView();
        if (type == u"INTEGER")
            result.push_back({words[0].toString(), Integer});
        else if (type == u"REAL")
            result.push_back({words[0].toString(), Real});
        else if (type == u"TEXT")
            result.push_back({words[0].toString(), Text});
        else if (type == u"BLOB")
            result.push_back({words[0].toString(), Blob});
        else
            qFatal("Schema column without a known type: %s", qUtf8Printable(column.toString()));
    }
    return result;
}

Columns joined(Columns first, const Columns& rest)
{
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
}

// A table with its own identifier as the key.
TableDef keyedTable(const QString& name, const QString& columnList, std::vector<QStringList> indexes)
{
    Columns all = columns(columnList);
    const QString key = all.front().name;
    return {name, std::move(all), key, std::move(indexes)};
}

// A member table of the dam's hierarchy, DAM_<member>: its identifier (the
// key), the facility, the parent's identifier (none right below the
// facility), its name and its place among its siblings, then its own
// columns. Members are read per parent, within the facility or across it.
TableDef memberTable(const QString& member, const QString& parent, const QString& own = {})
{
    const QString id = member + u"_ID"_s;
    Columns leading{{id, Integer}, {u"FCLT_ID"_s, Integer}};
    std::vector<QStringList> indexes{{u"FCLT_ID"_s}};
    if (!parent.isEmpty()) {
        const QString parentId = parent + u"_ID"_s;
        leading.push_back({parentId, Integer});
        indexes = {{u"FCLT_ID"_s, parentId}, {parentId}};
    }
    leading.push_back({member + u"_NAME"_s, Text});
    leading.push_back({member + u"_INDEX"_s, Integer});
    return {u"DAM_"_s + member, joined(std::move(leading), columns(own)), id, std::move(indexes)};
}

// An evaluation table: the rows of its owners per inspection time, read per
// owner and inspection time and per inspection time alone. No key: a table
// may hold two rows of one name.
TableDef evaluationTable(const QString& name, const QStringList& owners, const QString& own)
{
    Columns leading;
    std::vector<QStringList> indexes;
    for (const QString& owner : owners) {
        leading.push_back({owner, Integer});
        indexes.push_back({owner, u"INSP_TIME_ID"_s});
    }
    leading.push_back({u"INSP_TIME_ID"_s, Integer});
    indexes.push_back({u"INSP_TIME_ID"_s});
    return {name, joined(std::move(leading), columns(own)), QString(), std::move(indexes)};
}

// The grade bounds and factors of a facility: INDEX_g_X and FACT_g_X for the
// three groups g and the grades A to E.
Columns gradeFactorColumns()
{
    Columns result{{u"FCLT_ID"_s, Integer}};
    for (int group = 1; group <= 3; ++group) {
        for (const QString& prefix : {u"INDEX_"_s, u"FACT_"_s}) {
            for (const QChar grade : u"ABCDE"_s)
                result.push_back({prefix + QString::number(group) + u'_' + grade, Real});
        }
    }
    return result;
}

// The photos of a defect row, in their order: the image re-encoded as JPEG,
// its thumbnail, its size in pixels, and the date it was taken (a date text
// of 14 digits, empty when the file does not tell).
TableDef defectPhotoTable()
{
    TableDef table = keyedTable(u"DEFECT_PHOTO"_s,
                                u"PHOTO_ID INTEGER, DEFECT_ID TEXT, PHOTO_INDEX INTEGER, CAPTION TEXT, "
                                u"TAKEN_DATE TEXT, IMAGE BLOB, THUMBNAIL BLOB, WIDTH INTEGER, HEIGHT INTEGER"_s,
                                {{u"DEFECT_ID"_s}});
    table.since = 2;
    return table;
}

std::vector<TableDef> buildTables()
{
    return {
        keyedTable(u"FCLT_INFO"_s,
                   u"FCLT_ID INTEGER, FCLT_NAME TEXT, FCLT_TYPE_NAME TEXT, REG_DATE TEXT, "
                   u"DAM_TYPE TEXT, CLASSIFICATION TEXT, MAIN_USE TEXT, MANAGE_AUTHORITY TEXT, "
                   u"DAM_ADDRESS TEXT, DAM_LOCATION TEXT, COMPLETION_DATE TEXT"_s,
                   {{u"REG_DATE"_s}}),
        memberTable(u"CMPX_FCLT"_s, QString(), u"MANUAL_FLAG INTEGER"_s),
        memberTable(u"INDV_FCLT"_s, u"CMPX_FCLT"_s, u"MANUAL_FLAG INTEGER"_s),
        memberTable(u"CMPX_SECTION"_s, u"INDV_FCLT"_s),
        memberTable(u"INDV_SECTION"_s, u"CMPX_SECTION"_s, u"DRAWING_FILE TEXT"_s),
        keyedTable(u"INSP_TIMES"_s,
                   u"INSP_TIME_ID INTEGER, FCLT_ID INTEGER, INSP_TIME_NAME TEXT, "
                   u"INSP_TYPE_NAME TEXT, INSP_START_DATE TEXT, INSP_END_DATE TEXT"_s,
                   {{u"FCLT_ID"_s}}),
        keyedTable(u"DEFECT_TYPE"_s,
                   u"DEFECT_TYPE_ID INTEGER, DEFECT_TYPE_NAME TEXT, DEFECT_TYPE_UNIT TEXT, "
                   u"DEFECT_EVAL_TYPE TEXT"_s,
                   {}),
        // One row per facility, but kept without a unique key: the registry is
        // what guarantees that, as for every other logical key of the data.
        {u"EVAL_GRADE_FACTOR"_s, gradeFactorColumns(), QString(), {{u"FCLT_ID"_s}}},
        keyedTable(
            u"DEFECT_LIST"_s,
            u"DEFECT_ID TEXT, DEFECT_TYPE_ID INTEGER, DEFECT_INDEX INTEGER, "
            u"INSP_TIME_ID INTEGER, DRAWING_ID INTEGER, DEFECT_WIDTH REAL, "
            u"DEFECT_HEIGHT REAL, DEFECT_DESC TEXT, INPUT_DATE TEXT, EVAL_DEGREE TEXT, "
            u"FIXED_COMPLETE TEXT"_s,
            {{u"DRAWING_ID"_s, u"INSP_TIME_ID"_s}, {u"INSP_TIME_ID"_s}, {u"DEFECT_TYPE_ID"_s}}),
        evaluationTable(u"DAM_EVAL_DEFECT"_s, {u"INDV_SECTION_ID"_s},
                        u"DEFECT_TYPE_NAME TEXT, EVAL_TYPE TEXT, EVAL_GRADE TEXT, EVAL_INDEX REAL, "
                        u"ADJUST_CFNT REAL, EVAL_CAL_VALUE REAL, TABLE_NO TEXT, "
                        u"MANUAL_FLAG INTEGER, SORT_ORDER INTEGER"_s),
        evaluationTable(u"DAM_EVAL_INDV_SECTION"_s, {u"INDV_SECTION_ID"_s},
                        u"EVAL_GRADE TEXT, EVAL_INDEX REAL, ADJUST_CFNT REAL, PRIORITY REAL, "
                        u"EVAL_CAL_VALUE REAL, EVAL_CAL_VALUE2 REAL, TABLE_NO TEXT, REMARK TEXT"_s),
        evaluationTable(u"DAM_EVAL_CMPX_SECTION"_s, {u"CMPX_SECTION_ID"_s},
                        u"EVAL_GRADE TEXT, EVAL_INDEX REAL, CMPX_SECTION_LENGTH REAL, "
                        u"EVAL_CAL_VALUE REAL, TABLE_NO TEXT, REMARK TEXT"_s),
        evaluationTable(
            u"DAM_EVAL_STBT_ITEMS"_s, {u"INDV_FCLT_ID"_s},
            u"STBT_EVAL_ITEM_NAME TEXT, EVAL_GRADE TEXT, EVAL_INDEX REAL, REMARK TEXT"_s),
        evaluationTable(u"DAM_EVAL_INDV_FCLT"_s, {u"INDV_FCLT_ID"_s},
                        u"EVAL_GRADE TEXT, EVAL_INDEX REAL, ADJUST_CFNT REAL, PRIORITY REAL, "
                        u"ADJUST_VALUE REAL, CAL_VALUE REAL, TABLE_NO TEXT, REMARK TEXT, "
                        u"MANUAL_FLAG INTEGER"_s),
        evaluationTable(u"DAM_EVAL_CMPX_FCLT"_s, {u"FCLT_ID"_s, u"CMPX_FCLT_ID"_s},
                        u"CMPX_FCLT_NAME TEXT, EVAL_GRADE TEXT, EVAL_INDEX REAL, ADJUST_CFNT REAL, "
                        u"PRIORITY REAL, ADJUST_VALUE REAL, CAL_VALUE REAL, REMARK TEXT, "
                        u"MANUAL_FLAG INTEGER, SORT_ORDER INTEGER, TABLE_NO TEXT"_s),
        defectPhotoTable(),
    };
}

QString typeName(ColumnType type, Engine engine)
{
    switch (type) {
    case Integer:
        return u"INTEGER"_s;
    case Real:
        return engine == Engine::Postgres ? u"DOUBLE PRECISION"_s : u"REAL"_s;
    case Text:
        return u"TEXT"_s;
    case Blob:
        return engine == Engine::Postgres ? u"BYTEA"_s : u"BLOB"_s;
    }
    return {};
}

} // namespace

const std::vector<TableDef>& schemaTables()
{
    static const std::vector<TableDef> tables = buildTables();
    return tables;
}

QStringList schemaTableNames()
{
    QStringList names;
    for (const TableDef& table : schemaTables())
        names << table.name;
    return names;
}

std::vector<TableDef> originalTables()
{
    std::vector<TableDef> result;
    for (const TableDef& table : schemaTables()) {
        if (table.since == 1)
            result.push_back(table);
    }
    return result;
}

QStringList originalTableNames()
{
    QStringList names;
    for (const TableDef& table : originalTables())
        names << table.name;
    return names;
}


Engine engineOf(const QSqlDatabase& db)
{
    return db.driverName() == u"QPSQL"_s ? Engine::Postgres : Engine::Sqlite;
}

QStringList tableStatements(const TableDef& table, Engine engine)
{
    QStringList columns;
    for (const ColumnDef& column : table.columns) {
        QString line = column.name + u' ' + typeName(column.type, engine);
        if (column.name == table.primaryKey)
            line += u" NOT NULL PRIMARY KEY"_s;
        columns << line;
    }
    QStringList statements{u"CREATE TABLE %1 (%2)"_s.arg(table.name, columns.join(u", "_s))};
    for (const QStringList& index : table.indexes) {
        QString name = u"IX_"_s + table.name + u'_' + index.join(u'_');
        statements << u"CREATE INDEX %1 ON %2 (%3)"_s.arg(name, table.name, index.join(u", "_s));
    }
    return statements;
}

QStringList originalStatements(Engine engine)
{
    QStringList statements;
    for (const TableDef& table : originalTables())
        statements << tableStatements(table, engine);
    return statements;
}

void createOriginalSchema(const QSqlDatabase& db)
{
    Transaction transaction(db);
    for (const QString& statement : originalStatements(engineOf(db)))
        SqlStatement(db, statement).exec();
    transaction.commit();
}

QStringList missingTables(const QSqlDatabase& db, const QStringList& names)
{
    QStringList present;
    for (const QString& name : db.tables(QSql::Tables))
        present << name.toUpper();
    QStringList missing;
    for (const QString& name : names) {
        if (!present.contains(name))
            missing << name;
    }
    return missing;
}

QStringList missingTables(const QSqlDatabase& db)
{
    return missingTables(db, schemaTableNames());
}

bool hasTable(const QSqlDatabase& db, const QString& name)
{
    return missingTables(db, {name}).isEmpty();
}

} // namespace tavo
