/*
 * Checks that cell values survive the trip from the engine into stored rows and back out as
 * variants. The query tests open a TQuery on the database name that db::MemoryDatabase serves and
 * compare what comes back, by row and column or through the fields of the current row, with what
 * was put in. One test drives db::RowStore directly: reset gives the column count, allocate adds
 * rows, and set, setText and assign fill cells that value and copy read. In the query tests the
 * memory database is declared before the query, so it is destroyed after it.
 */
#include <gtest/gtest.h>

#include <QDateTime>

#include "platform/rtl/Exception.h"
#include "MemoryDatabase.h"
#include "platform/db/RowStore.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"

namespace {

// Values read from the engine come back from the row buffer as the engine's own variants.
TEST(RowBufferTest, EachStorageClassReadsBackAsTheEngineGaveIt) {
    db::MemoryDatabase mem;
    // Seventeen characters repeated 2000 times make 34,000, or 38,000 bytes in UTF-8 because ç and
    // ã take two bytes each, so the text still fits VARCHAR2(40000).
    const QString longText = QString("Observação longa ").repeated(2000);  // past a text block's share
    mem.exec("CREATE TABLE T (N NUMBER(9), F NUMBER(12,2), D DATE, S VARCHAR2(40000), B BLOB, M CLOB, U);");
    mem.exec(
        "INSERT INTO T VALUES (7, 2.5, julianday('2023-02-24 06:00:00'), 'SP', x'00ff', 'Memo curto e com acento: é', "
        "3.5);"
        "INSERT INTO T VALUES (NULL, NULL, NULL, '', x'', '', 'texto');"
        "INSERT INTO T VALUES (-9, 1e300, NULL, '" +
        longText + "', NULL, 'Exatamente nove bytes!', NULL);");
    TQuery q;
    q.DatabaseName = "Data_Base";
    q.SQL << "SELECT N, F, D, S, B, M, U FROM T ORDER BY ROWID";
    q.Open();
    ASSERT_EQ(q.RecordCount(), 3);

    EXPECT_EQ(q.RowValue(0, 0), QVariant(qlonglong(7)));
    EXPECT_EQ(q.RowValue(0, 1), QVariant(2.5));
    EXPECT_EQ(q.RowValue(0, 2).toDateTime(), QDateTime(QDate(2023, 2, 24), QTime(6, 0), Qt::UTC));
    EXPECT_EQ(q.RowValue(0, 3), QVariant(QString("SP")));
    // The length is given because the first byte is zero, where a plain C string would end.
    EXPECT_EQ(q.RowValue(0, 4), QVariant(QByteArray("\x00\xff", 2)));
    EXPECT_EQ(q.RowValue(0, 5).toString(), "Memo curto e com acento: é");
    EXPECT_EQ(q.RowValue(0, 6), QVariant(3.5)) << "an undeclared column typed from its first row";

    for (int f = 0; f < 3; ++f)
        EXPECT_FALSE(q.RowValue(1, f).isValid()) << f;
    EXPECT_EQ(q.RowValue(1, 3).typeId(), QMetaType::QString);
    EXPECT_TRUE(q.RowValue(1, 3).toString().isEmpty());
    EXPECT_EQ(q.RowValue(1, 4).typeId(), QMetaType::QByteArray) << "an empty BLOB is not NULL";
    EXPECT_TRUE(q.RowValue(1, 4).toByteArray().isEmpty());

    EXPECT_EQ(q.RowValue(2, 0), QVariant(qlonglong(-9)));
    EXPECT_EQ(q.RowValue(2, 1), QVariant(1e300));
    EXPECT_EQ(q.RowValue(2, 3).toString(), longText);
    EXPECT_FALSE(q.RowValue(2, 4).isValid());
    EXPECT_EQ(q.RowValue(2, 5).toString(), "Exatamente nove bytes!");
    EXPECT_EQ(q.RowValue(0, 3), QVariant(QString("SP"))) << "earlier rows unchanged by later ones";

    // A grid reads the same cells again and again (painting, sorting): the text is shared.
    EXPECT_EQ(q.RowValue(2, 3).toString().constData(), q.RowValue(2, 3).toString().constData());
    q.Last();
    EXPECT_EQ(q.FieldByName("S")->AsString(), longText);
    // Editing goes through the current row, here the last, and must change that one cell while the
    // memo beside it stays.
    q.Edit();
    q.FieldByName("S")->SetAsString("trocado");
    q.Post();
    EXPECT_EQ(q.RowValue(2, 3).toString(), "trocado");
    EXPECT_EQ(q.RowValue(2, 5).toString(), "Exatamente nove bytes!");
}

// Values written into a cell keep their own type, and a cell written again gives up the old one.
TEST(RowBufferTest, StoredVariantsKeepTheirTypeAndCellsCanBeRewritten) {
    db::RowStore store;
    store.reset(3);
    const QList<QVariant> values = {
        QVariant(),
        QVariant(qlonglong(1) << 40),
        QVariant(-0.125),
        QVariant(true),
        QVariant(42),  // an int stays an int
        QVariant(QString("edited text")),
        QVariant(QString()),
        QVariant(QDateTime(QDate(2024, 1, 31), QTime(23, 59, 59))),
        QVariant(QByteArray("raw")),
    };
    // Rows are numbered from zero, so 600 calls make row 599 the last one.
    for (int i = 0; i < 600; ++i)  // past one chunk of rows
        store.allocate();
    // The same cell takes the values in turn, so a write often has to replace a value of another
    // type, such as bytes over a date and time.
    for (const QVariant& v : values) {
        store.set(599, 1, v);
        EXPECT_EQ(store.value(599, 1).typeId(), v.typeId()) << v.typeName();
        EXPECT_EQ(store.value(599, 1), v) << v.typeName();
        EXPECT_FALSE(store.value(599, 0).isValid()) << "neighbours stay null";
        EXPECT_FALSE(store.value(599, 2).isValid());
    }
    store.setText(3, 2, "abcdefgh", 8);
    store.setText(4, 2, "abcdefghi", 9);
    EXPECT_EQ(store.value(3, 2).toString(), "abcdefgh");
    EXPECT_EQ(store.value(4, 2).toString(), "abcdefghi");
    // Two values for three columns: the text set in column 2 just above must give way to null,
    // which copy shows as an invalid variant.
    store.assign(4, {QVariant(1.5), QVariant(QString("x"))});
    EXPECT_EQ(store.copy(4), (QVector<QVariant>{QVariant(1.5), QVariant(QString("x")), QVariant()}));
}

// Reading a column row after row reuses strings nobody holds any more: a text a caller kept
// must stay as it was read, whatever the later rows hold or their lengths.
TEST(RowBufferTest, TextsACallerKeepsSurviveTheReadsOfLaterRows) {
    db::MemoryDatabase mem;
    const QStringList longTexts = {"Documento longo um",   "Documento longo 02", "abcdefghijkl",
                                   "Um texto bem mais comprido que os outros",
                                   "Acentuação não ASCII", "nove bytes",         "Documento longo um"};
    const QStringList codes = {"S", "N", "N", "S", "SP", "N", "RJ"};
    mem.exec("CREATE TABLE T (ID NUMBER(9), TXT VARCHAR2(60), COD VARCHAR2(2));");
    for (int i = 0; i < longTexts.size(); ++i)
        mem.exec(QString("INSERT INTO T VALUES (%1, '%2', '%3');").arg(i).arg(longTexts[i], codes[i]));
    TQuery q;
    q.DatabaseName = "Data_Base";
    q.SQL << "SELECT TXT, COD FROM T ORDER BY ID";
    q.Open();
    QVariantList kept;
    QStringList read;
    // The variants stay alive in kept for the whole walk, so a string reused for a later row would
    // show up as a changed entry.
    for (; !q.Eof(); q.Next()) {
        kept << q.Field(0)->Value() << q.Field(1)->Value();
        read << q.Field(0)->AsString() << q.Field(1)->AsString();  // made and let go
    }
    QStringList expected;
    // Text and code alternate as in the loop above, giving fourteen entries for seven rows.
    for (int i = 0; i < longTexts.size(); ++i)
        expected << longTexts[i] << codes[i];
    QStringList keptTexts;
    for (const QVariant& v : kept)
        keptTexts << v.toString();
    EXPECT_EQ(keptTexts, expected);
    EXPECT_EQ(read, expected);
    for (int row = 0; row < longTexts.size(); ++row)
        EXPECT_EQ(q.RowValue(row, 0).toString(), longTexts[row]) << row;
}

// Two fields make 0 and 1 the valid indexes; 2, -1 and 1000 must raise EListError with the index
// in the message.
TEST(RowBufferTest, FieldOutOfRangeRaisesListError) {
    db::MemoryDatabase mem;
    TQuery q;
    q.DatabaseName = "Data_Base";
    q.SQL << "SELECT 1 AS A, 2 AS B";
    q.Open();
    EXPECT_EQ(q.Field(1)->FieldName, "B");
    for (int index : {2, -1, 1000}) {
        try {
            q.Field(index);
            // Reached only if Field returned; the loop then goes on to the other indexes.
            ADD_FAILURE() << index;
        } catch (const EListError& e) {
            EXPECT_EQ(e.Message, QString("List index out of bounds (%1)").arg(index));
        }
    }
    q.Close();
    EXPECT_THROW(q.Field(0), EListError) << "a closed query has no fields";
}

}  // namespace
