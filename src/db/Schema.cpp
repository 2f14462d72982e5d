#include "db/Schema.h"

#include "db/DbError.h"
#include "db/SqlStatement.h"
#include "db/Transaction.h"

#include <QSqlDriver>

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

using enum ColumnType;

std::vector<ColumnDef> gradeFactorColumns()
{
    std::vector<ColumnDef> columns{{u"FCLT_ID"_s, Integer}};
    for (int group = 1; group <= 3; ++group) {
        for (const QString& prefix : {u"INDEX_"_s, u"FACT_"_s}) {
            for (const QChar grade : u"ABCDE"_s)
                columns.push_back({prefix + QString::number(group) + u'_' + grade, Real});
        }
    }
    return columns;
}

std::vector<TableDef> buildTables()
{
    return {
        {u"FCLT_INFO"_s,
         {{u"FCLT_ID"_s, Integer},
          {u"FCLT_NAME"_s, Text},
          {u"FCLT_TYPE_NAME"_s, Text},
          {u"REG_DATE"_s, Text},
          {u"DAM_TYPE"_s, Text},
          {u"CLASSIFICATION"_s, Text},
          {u"MAIN_USE"_s, Text},
          {u"MANAGE_AUTHORITY"_s, Text},
          {u"DAM_ADDRESS"_s, Text},
          {u"DAM_LOCATION"_s, Text},
          {u"COMPLETION_DATE"_s, Text}},
         u"FCLT_ID"_s,
         {{u"REG_DATE"_s}}},
        {u"DAM_CMPX_FCLT"_s,
         {{u"CMPX_FCLT_ID"_s, Integer},
          {u"FCLT_ID"_s, Integer},
          {u"CMPX_FCLT_NAME"_s, Text},
          {u"CMPX_FCLT_INDEX"_s, Integer},
          {u"MANUAL_FLAG"_s, Integer}},
         u"CMPX_FCLT_ID"_s,
         {{u"FCLT_ID"_s}}},
        {u"DAM_INDV_FCLT"_s,
         {{u"INDV_FCLT_ID"_s, Integer},
          {u"FCLT_ID"_s, Integer},
          {u"CMPX_FCLT_ID"_s, Integer},
          {u"INDV_FCLT_NAME"_s, Text},
          {u"INDV_FCLT_INDEX"_s, Integer},
          {u"MANUAL_FLAG"_s, Integer}},
         u"INDV_FCLT_ID"_s,
         {{u"FCLT_ID"_s, u"CMPX_FCLT_ID"_s}, {u"CMPX_FCLT_ID"_s}}},
        {u"DAM_CMPX_SECTION"_s,
         {{u"CMPX_SECTION_ID"_s, Integer},
          {u"FCLT_ID"_s, Integer},
          {u"INDV_FCLT_ID"_s, Integer},
          {u"CMPX_SECTION_NAME"_s, Text},
          {u"CMPX_SECTION_INDEX"_s, Integer}},
         u"CMPX_SECTION_ID"_s,
         {{u"FCLT_ID"_s, u"INDV_FCLT_ID"_s}, {u"INDV_FCLT_ID"_s}}},
        {u"DAM_INDV_SECTION"_s,
         {{u"INDV_SECTION_ID"_s, Integer},
          {u"FCLT_ID"_s, Integer},
          {u"CMPX_SECTION_ID"_s, Integer},
          {u"INDV_SECTION_NAME"_s, Text},
          {u"INDV_SECTION_INDEX"_s, Integer},
          {u"DRAWING_FILE"_s, Text}},
         u"INDV_SECTION_ID"_s,
         {{u"FCLT_ID"_s, u"CMPX_SECTION_ID"_s}, {u"CMPX_SECTION_ID"_s}}},
        {u"INSP_TIMES"_s,
         {{u"INSP_TIME_ID"_s, Integer},
          {u"FCLT_ID"_s, Integer},
          {u"INSP_TIME_NAME"_s, Text},
          {u"INSP_TYPE_NAME"_s, Text},
          {u"INSP_START_DATE"_s, Text},
          {u"INSP_END_DATE"_s, Text}},
         u"INSP_TIME_ID"_s,
         {{u"FCLT_ID"_s}}},
        {u"DEFECT_TYPE"_s,
         {{u"DEFECT_TYPE_ID"_s, Integer},
          {u"DEFECT_TYPE_NAME"_s, Text},
          {u"DEFECT_TYPE_UNIT"_s, Text},
          {u"DEFECT_EVAL_TYPE"_s, Text}},
         u"DEFECT_TYPE_ID"_s,
         {}},
        // One row per facility, but kept without a unique key: the registry is
        // what guarantees that, as for every other logical key of the data.
        {u"EVAL_GRADE_FACTOR"_s, gradeFactorColumns(), QString(), {{u"FCLT_ID"_s}}},
        {u"DEFECT_LIST"_s,
         {{u"DEFECT_ID"_s, Text},
          {u"DEFECT_TYPE_ID"_s, Integer},
          {u"DEFECT_INDEX"_s, Integer},
          {u"INSP_TIME_ID"_s, Integer},
          {u"DRAWING_ID"_s, Integer},
          {u"DEFECT_WIDTH"_s, Real},
          {u"DEFECT_HEIGHT"_s, Real},
          {u"DEFECT_DESC"_s, Text},
          {u"INPUT_DATE"_s, Text},
          {u"EVAL_DEGREE"_s, Text},
          {u"FIXED_COMPLETE"_s, Text}},
         u"DEFECT_ID"_s,
         {{u"DRAWING_ID"_s, u"INSP_TIME_ID"_s}, {u"INSP_TIME_ID"_s}, {u"DEFECT_TYPE_ID"_s}}},
        {u"DAM_EVAL_DEFECT"_s,
         {{u"INDV_SECTION_ID"_s, Integer},
          {u"INSP_TIME_ID"_s, Integer},
          {u"DEFECT_TYPE_NAME"_s, Text},
          {u"EVAL_TYPE"_s, Text},
          {u"EVAL_GRADE"_s, Text},
          {u"EVAL_INDEX"_s, Real},
          {u"ADJUST_CFNT"_s, Real},
          {u"EVAL_CAL_VALUE"_s, Real},
          {u"TABLE_NO"_s, Text},
          {u"MANUAL_FLAG"_s, Integer},
          {u"SORT_ORDER"_s, Integer}},
         QString(),
         {{u"INDV_SECTION_ID"_s, u"INSP_TIME_ID"_s}, {u"INSP_TIME_ID"_s}}},
        {u"DAM_EVAL_INDV_SECTION"_s,
         {{u"INDV_SECTION_ID"_s, Integer},
          {u"INSP_TIME_ID"_s, Integer},
          {u"EVAL_GRADE"_s, Text},
          {u"EVAL_INDEX"_s, Real},
          {u"ADJUST_CFNT"_s, Real},
          {u"PRIORITY"_s, Real},
          {u"EVAL_CAL_VALUE"_s, Real},
          {u"EVAL_CAL_VALUE2"_s, Real},
          {u"TABLE_NO"_s, Text},
          {u"REMARK"_s, Text}},
         QString(),
         {{u"INDV_SECTION_ID"_s, u"INSP_TIME_ID"_s}, {u"INSP_TIME_ID"_s}}},
        {u"DAM_EVAL_CMPX_SECTION"_s,
         {{u"CMPX_SECTION_ID"_s, Integer},
          {u"INSP_TIME_ID"_s, Integer},
          {u"EVAL_GRADE"_s, Text},
          {u"EVAL_INDEX"_s, Real},
          {u"CMPX_SECTION_LENGTH"_s, Real},
          {u"EVAL_CAL_VALUE"_s, Real},
          {u"TABLE_NO"_s, Text},
          {u"REMARK"_s, Text}},
         QString(),
         {{u"CMPX_SECTION_ID"_s, u"INSP_TIME_ID"_s}, {u"INSP_TIME_ID"_s}}},
        {u"DAM_EVAL_STBT_ITEMS"_s,
         {{u"INDV_FCLT_ID"_s, Integer},
          {u"INSP_TIME_ID"_s, Integer},
          {u"STBT_EVAL_ITEM_NAME"_s, Text},
          {u"EVAL_GRADE"_s, Text},
          {u"EVAL_INDEX"_s, Real},
          {u"REMARK"_s, Text}},
         QString(),
         {{u"INDV_FCLT_ID"_s, u"INSP_TIME_ID"_s}, {u"INSP_TIME_ID"_s}}},
        {u"DAM_EVAL_INDV_FCLT"_s,
         {{u"INDV_FCLT_ID"_s, Integer},
          {u"INSP_TIME_ID"_s, Integer},
          {u"EVAL_GRADE"_s, Text},
          {u"EVAL_INDEX"_s, Real},
          {u"ADJUST_CFNT"_s, Real},
          {u"PRIORITY"_s, Real},
          {u"ADJUST_VALUE"_s, Real},
          {u"CAL_VALUE"_s, Real},
          {u"TABLE_NO"_s, Text},
          {u"REMARK"_s, Text},
          {u"MANUAL_FLAG"_s, Integer}},
         QString(),
         {{u"INDV_FCLT_ID"_s, u"INSP_TIME_ID"_s}, {u"INSP_TIME_ID"_s}}},
        {u"DAM_EVAL_CMPX_FCLT"_s,
         {{u"FCLT_ID"_s, Integer},
          {u"CMPX_FCLT_ID"_s, Integer},
          {u"INSP_TIME_ID"_s, Integer},
          {u"CMPX_FCLT_NAME"_s, Text},
          {u"EVAL_GRADE"_s, Text},
          {u"EVAL_INDEX"_s, Real},
          {u"ADJUST_CFNT"_s, Real},
          {u"PRIORITY"_s, Real},
          {u"ADJUST_VALUE"_s, Real},
          {u"CAL_VALUE"_s, Real},
          {u"REMARK"_s, Text},
          {u"MANUAL_FLAG"_s, Integer},
          {u"SORT_ORDER"_s, Integer},
          {u"TABLE_NO"_s, Text}},
         QString(),
         {{u"FCLT_ID"_s, u"INSP_TIME_ID"_s}, {u"CMPX_FCLT_ID"_s, u"INSP_TIME_ID"_s}, {u"INSP_TIME_ID"_s}}},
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

QStringList schemaStatements(Engine engine)
{
    QStringList statements;
    for (const TableDef& table : schemaTables())
        statements << tableStatements(table, engine);
    return statements;
}

void createSchema(const QSqlDatabase& db)
{
    Transaction transaction(db);
    for (const QString& statement : schemaStatements(engineOf(db)))
        SqlStatement(db, statement).exec();
    transaction.commit();
}

QStringList missingTables(const QSqlDatabase& db)
{
    QStringList present;
    for (const QString& name : db.tables(QSql::Tables))
        present << name.toUpper();
    QStringList missing;
    for (const QString& name : schemaTableNames()) {
        if (!present.contains(name))
            missing << name;
    }
    return missing;
}

} // namespace tavo
