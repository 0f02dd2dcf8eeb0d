/*
 * Drives a query through editing, posting, cancelling and deleting, and checks three things: the
 * events fired, the dataset's state and what reached the table. The fixture gives the query an
 * update object whose SQL writes the changes, and tests read the table back directly through the
 * database. Without cached updates, Post and Delete write at once. With them, changes wait for
 * ApplyUpdates, and CommitUpdates then empties the cache, normally after the database transaction
 * has been committed. The last tests cover transactions on the database itself.
 */
#include <memory>

#include <QStringList>

#include <gtest/gtest.h>

#include "platform/rtl/Exception.h"
#include "MemoryDatabase.h"
#include "platform/db/TDatabase.h"
#include "platform/db/TQuery.h"
#include "platform/db/TUpdateSQL.h"

namespace {

// A query over ITEM with every dataset event recorded in order.
class EditingTest : public ::testing::Test {
protected:
    // The query is left closed, so a test can still set CachedUpdates, the SQL or another update
    // object before Open.
    void SetUp() override {
        mem.exec("CREATE TABLE ITEM (ID NUMBER(9) PRIMARY KEY, NOME VARCHAR2(30) NOT NULL, QTD NUMBER(5));"
                 "INSERT INTO ITEM VALUES (1, 'um', 10); INSERT INTO ITEM VALUES (2, 'dois', 20);"
                 "INSERT INTO ITEM VALUES (3, 'tres', 30);");
        q = std::make_unique<TQuery>();
        q->DatabaseName = "Data_Base";
        q->SQL << "SELECT ID, NOME, QTD FROM ITEM ORDER BY ID";
        upd = std::make_unique<TUpdateSQL>();
        // OLD_ID carries the key as it was before the edit. Changing ID 1 to 4 therefore runs SET
        // ID = 4 WHERE ID = 1 and still finds the row.
        upd->ModifySQL << "UPDATE ITEM SET ID = :ID, NOME = :NOME, QTD = :QTD WHERE ID = :OLD_ID";
        upd->InsertSQL << "INSERT INTO ITEM (ID, NOME, QTD) VALUES (:ID, :NOME, :QTD)";
        upd->DeleteSQL << "DELETE FROM ITEM WHERE ID = :OLD_ID";
        q->SetUpdateObject(upd.get());
        record(q->BeforeOpen, "BeforeOpen");
        record(q->AfterOpen, "AfterOpen");
        record(q->BeforeClose, "BeforeClose");
        record(q->AfterClose, "AfterClose");
        record(q->BeforeInsert, "BeforeInsert");
        record(q->AfterInsert, "AfterInsert");
        record(q->OnNewRecord, "OnNewRecord");
        record(q->BeforeEdit, "BeforeEdit");
        record(q->AfterEdit, "AfterEdit");
        record(q->BeforePost, "BeforePost");
        record(q->AfterPost, "AfterPost");
        record(q->BeforeCancel, "BeforeCancel");
        record(q->AfterCancel, "AfterCancel");
        record(q->BeforeDelete, "BeforeDelete");
        record(q->AfterDelete, "AfterDelete");
        record(q->BeforeScroll, "BeforeScroll");
        record(q->AfterScroll, "AfterScroll");
    }
    // Assigning replaces the handler already on the event. The name is kept as a pointer, which is
    // fine for the string literals passed here.
    void record(TDataSetNotifyEvent& event, const char* name) {
        event = [this, name](TDataSet*) { events << name; };
    }
    // Reads the table without going through q, so it shows what was really written, as in "1=um/10
    // 2=dois/20". A null QTD becomes '-', because concatenating NULL gives NULL and group_concat
    // would drop that row from the result.
    QString rows() {
        return mem.scalar("SELECT group_concat(ID || '=' || NOME || '/' || IFNULL(QTD, '-'), ' ') FROM "
                          "(SELECT * FROM ITEM ORDER BY ID)").toString();
    }
    // Emptying the list on reading means the next expectation sees just the events fired since
    // this one.
    QStringList take() {
        QStringList e = events;
        events.clear();
        return e;
    }

    QStringList events;
    // Declared before q so that it is destroyed after it: members go in reverse order, and the
    // query needs its database until then.
    db::MemoryDatabase mem;
    std::unique_ptr<TQuery> q;
    std::unique_ptr<TUpdateSQL> upd;
};

TEST_F(EditingTest, StateTransitionsFireEventsInOrder) {
    q->Open();
    EXPECT_EQ(take(), QStringList({"BeforeOpen", "AfterOpen", "AfterScroll"}));
    EXPECT_EQ(q->State(), dsBrowse);

    // The record is now ID 2, which is why the edits below show up as 2=dois/21 at the end.
    q->Next();
    EXPECT_EQ(take(), QStringList({"BeforeScroll", "AfterScroll"}));

    q->Edit();
    EXPECT_EQ(q->State(), dsEdit);
    EXPECT_EQ(take(), QStringList({"BeforeEdit", "AfterEdit"}));
    q->FieldByName("QTD")->SetAsInteger(21);
    q->Post();
    EXPECT_EQ(take(), QStringList({"BeforePost", "AfterPost"}));
    EXPECT_EQ(q->State(), dsBrowse);

    q->Edit();
    q->FieldByName("QTD")->SetAsInteger(99);
    // Discards the edit events so that the next list holds the cancel events alone.
    take();
    q->Cancel();
    EXPECT_EQ(take(), QStringList({"BeforeCancel", "AfterCancel"}));
    // Cancel goes back to the value posted by the first edit, 21, not to the 20 read at opening.
    EXPECT_EQ(q->FieldByName("QTD")->AsInteger(), 21);

    // This replaces the recording handler from SetUp, so it has to log the event itself to keep
    // the sequence below complete.
    q->OnNewRecord = [this](TDataSet* ds) {
        events << "OnNewRecord";
        ds->FieldByName("QTD")->SetAsInteger(1);
    };
    q->Insert();
    EXPECT_EQ(q->State(), dsInsert);
    // Inserting leaves the current record, hence the scroll events. OnNewRecord runs before
    // AfterInsert, so the defaults it sets are in place by then.
    EXPECT_EQ(take(), QStringList({"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"}));
    EXPECT_EQ(q->FieldByName("QTD")->AsInteger(), 1);
    q->FieldByName("ID")->SetAsInteger(9);
    q->FieldByName("NOME")->SetAsString("nove");
    q->Post();
    EXPECT_EQ(take(), QStringList({"BeforePost", "AfterPost"}));

    // The current record is still the new one, ID 9, so this removes it again and the table ends
    // with its three original rows.
    q->Delete();
    EXPECT_EQ(take(), QStringList({"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}));

    q->Close();
    EXPECT_EQ(take(), QStringList({"BeforeClose", "AfterClose"}));
    EXPECT_EQ(q->State(), dsInactive);
    EXPECT_EQ(rows(), "1=um/10 2=dois/21 3=tres/30");
}

TEST_F(EditingTest, WriteThroughWithoutCachedUpdates) {
    q->Open();
    q->Edit();
    EXPECT_EQ(q->FieldByName("NOME")->OldValue().toString(), "um");
    q->FieldByName("NOME")->SetAsString("UM");
    // OldValue stays at what was read while the edit is open; the typed text is visible through
    // NewValue.
    EXPECT_EQ(q->FieldByName("NOME")->OldValue().toString(), "um");
    EXPECT_EQ(q->FieldByName("NOME")->NewValue().toString(), "UM");
    q->Post();
    EXPECT_EQ(rows(), "1=UM/10 2=dois/20 3=tres/30");
    q->Append();
    q->FieldByName("ID")->SetAsInteger(4);
    q->FieldByName("NOME")->SetAsString("quatro");
    q->Post();
    // Two moves from the top reach ID 2. After the delete the record that followed it, ID 3,
    // becomes current.
    q->First();
    q->Next();
    q->Delete();
    EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 3);
    EXPECT_EQ(rows(), "1=UM/10 3=tres/30 4=quatro/-");
    EXPECT_FALSE(q->UpdatesPending());
}

TEST_F(EditingTest, FailingWriteThroughKeepsTheEditAndTheTable) {
    q->Open();
    q->Edit();
    q->FieldByName("ID")->SetAsInteger(2);  // duplicate key
    // The UPDATE would give row 1 the key of row 2, so the engine refuses it. The record stays in
    // edit with the typed value, which lets the user correct it or cancel.
    EXPECT_THROW(q->Post(), EDatabaseError);
    EXPECT_EQ(q->State(), dsEdit);
    EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 2);
    q->Cancel();
    EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 1);
    EXPECT_EQ(rows(), "1=um/10 2=dois/20 3=tres/30");
}

TEST_F(EditingTest, CachedUpdatesApplyInOrderAndCommit) {
    // The same edits as in write-through mode now stay in the dataset until ApplyUpdates.
    q->CachedUpdates = true;
    q->Open();
    q->Edit();
    q->FieldByName("QTD")->SetAsInteger(11);
    q->Post();
    q->Next();
    q->Delete();
    q->Append();
    q->FieldByName("ID")->SetAsInteger(2);  // reuses the deleted key: the delete must run first
    q->FieldByName("NOME")->SetAsString("novo");
    q->Post();
    EXPECT_TRUE(q->UpdatesPending());
    // Three posted changes are pending and the table still shows none of them.
    EXPECT_EQ(rows(), "1=um/10 2=dois/20 3=tres/30");

    // The order matters: apply inside the transaction, commit it, and only then drop the cache.
    // Dropping the cache earlier would lose the changes if the commit failed.
    mem.database().StartTransaction();
    q->ApplyUpdates();
    mem.database().Commit();
    q->CommitUpdates();
    EXPECT_FALSE(q->UpdatesPending());
    EXPECT_EQ(rows(), "1=um/11 2=novo/- 3=tres/30");
}

TEST_F(EditingTest, FailedApplyKeepsTheCacheAndRollbackLeavesTheTable) {
    q->CachedUpdates = true;
    q->Open();
    q->Edit();
    q->FieldByName("QTD")->SetAsInteger(11);
    q->Post();
    q->Append();
    q->FieldByName("ID")->SetAsInteger(3);  // duplicate key: the insert fails after the update ran
    q->FieldByName("NOME")->SetAsString("dup");
    q->Post();

    mem.database().StartTransaction();
    try {
        q->ApplyUpdates();
        // FAIL returns from the test; it does not throw, so the catch below cannot swallow it.
        FAIL() << "ApplyUpdates succeeded";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message, "UNIQUE constraint failed: ITEM.ID");
        // The update of row 1 to 11 had already run when the insert failed, and this undoes it,
        // which is why the table is unchanged below.
        mem.database().Rollback();
    }
    EXPECT_FALSE(mem.database().InTransaction());
    EXPECT_EQ(rows(), "1=um/10 2=dois/20 3=tres/30");
    EXPECT_TRUE(q->UpdatesPending());
    // Three rows read plus the appended one, which is still in the cache.
    EXPECT_EQ(q->RecordCount(), 4);

    // The user corrects the key and retries.
    q->Last();
    // The appended record was never written, so this changes the key its insert will use. The
    // retry runs the update again as well, giving both 1=um/11 and 5=dup/-.
    q->Edit();
    q->FieldByName("ID")->SetAsInteger(5);
    q->Post();
    mem.database().StartTransaction();
    q->ApplyUpdates();
    mem.database().Commit();
    q->CommitUpdates();
    EXPECT_EQ(rows(), "1=um/11 2=dois/20 3=tres/30 5=dup/-");
}

// The rows are read as the dataset moves; writing through it must not feed back into the
// rows still to be read (a key moved to the end of the order would be read twice), and after
// a commit a record changed again is written against the values the first round left.
TEST_F(EditingTest, WritesLeaveTheRowsStillToBeReadAsTheyWere) {
    for (bool cached : {false, true}) {
        SCOPED_TRACE(cached);
        // The first round leaves a changed table, so the rows are put back before the second.
        mem.exec("DELETE FROM ITEM; INSERT INTO ITEM VALUES (1, 'um', 10); INSERT INTO ITEM VALUES (2, 'dois', 20);"
                 "INSERT INTO ITEM VALUES (3, 'tres', 30);");
        q->CachedUpdates = cached;
        q->Open();
        q->Edit();
        // Under ORDER BY ID, key 4 would sort after 3. The dataset must keep the record in its
        // place, so the expected order is 4, 2, 3 and no row appears twice.
        q->FieldByName("ID")->SetAsInteger(4);
        q->Post();
        if (cached) {
            q->ApplyUpdates();
            q->CommitUpdates();
        }
        EXPECT_EQ(q->RecordCount(), 3);
        QStringList ids;
        // RowValue reads by position and leaves the current record alone.
        for (int i = 0; i < q->RecordCount(); ++i)
            ids << q->RowValue(i, 0).toString();
        EXPECT_EQ(ids, QStringList({"4", "2", "3"}));

        q->First();
        q->Edit();
        q->FieldByName("NOME")->SetAsString("quatro");
        q->Post();
        // The old key is now 4, not the 1 first read. Otherwise the second update would look for
        // ID 1 and match nothing.
        EXPECT_EQ(q->FieldByName("ID")->OldValue().toInt(), 4);
        q->Last();
        q->Delete();
        if (cached) {
            q->ApplyUpdates();
            q->CommitUpdates();
        }
        EXPECT_FALSE(q->UpdatesPending());
        EXPECT_EQ(rows(), "2=dois/20 4=quatro/10");
        q->Close();
    }
}

TEST_F(EditingTest, CancelUpdatesRestoresTheRows) {
    q->CachedUpdates = true;
    q->Open();
    q->Edit();
    q->FieldByName("NOME")->SetAsString("x");
    q->Post();
    q->Next();
    q->Delete();
    q->Append();
    q->FieldByName("ID")->SetAsInteger(7);
    // NOME is left null although the table forbids it. That goes unnoticed because the insert is
    // cancelled before it is sent.
    q->Post();
    q->CancelUpdates();
    EXPECT_FALSE(q->UpdatesPending());
    QStringList seen;
    // Walks the dataset, not the table: the edit, the delete and the append must all be gone from
    // its rows.
    for (q->First(); !q->Eof(); q->Next())
        seen << q->FieldByName("ID")->AsString() + q->FieldByName("NOME")->AsString();
    EXPECT_EQ(seen, QStringList({"1um", "2dois", "3tres"}));
}

TEST_F(EditingTest, CommentOnlyUpdateObjectKeepsEditsLocal) {
    // None of the three texts holds a statement, just a comment or blanks. Posting then sends
    // nothing and counts as a success, not as an update that matched no row.
    TUpdateSQL local;
    local.ModifySQL << "/* nothing */";
    local.InsertSQL << "-- nothing";
    local.DeleteSQL << "  ";
    q->SetUpdateObject(&local);
    for (bool cached : {false, true}) {
        q->CachedUpdates = cached;
        q->Open();
        q->Edit();
        q->FieldByName("NOME")->SetAsString("local");
        q->Post();
        q->Append();
        // NOME stays null, so this insert would break the NOT NULL rule if it reached the table.
        q->FieldByName("ID")->SetAsInteger(8);
        q->Post();
        q->First();
        q->Delete();
        if (cached)
            q->ApplyUpdates();
        // Three rows, one appended and one deleted make three again, so the changes did happen in
        // the dataset.
        EXPECT_EQ(q->RecordCount(), 3) << cached;
        EXPECT_EQ(rows(), "1=um/10 2=dois/20 3=tres/30") << cached;
        q->Close();
    }
}

TEST_F(EditingTest, UpdateThatMatchesNoRowFails) {
    q->Open();
    // Removes the row behind the open query's back. Its UPDATE then runs without an engine error
    // but touches no row, and that has to be reported instead of passing as saved.
    mem.exec("DELETE FROM ITEM WHERE ID = 1");
    q->Edit();
    q->FieldByName("QTD")->SetAsInteger(5);
    try {
        q->Post();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message, "Update failed");
    }
    EXPECT_EQ(q->State(), dsEdit);
}

TEST_F(EditingTest, FieldRulesAndEvents) {
    q->Open();
    TField* nome = q->FieldByName("NOME");
    EXPECT_THROW(nome->SetAsString("x"), EDatabaseError);  // browse state
    QStringList seen;
    // The validator already sees the new value. If it throws, the field returns to its previous
    // value and OnChange does not run, so "bad" leaves no trace in the list.
    nome->OnValidate = [&](TField* f) {
        if (f->AsString() == "bad")
            throw EDatabaseError("rejected");
        seen << "validate:" + f->AsString();
    };
    nome->OnChange = [&](TField* f) { seen << "change:" + f->AsString(); };
    q->Edit();
    nome->SetAsString("ok");
    EXPECT_THROW(nome->SetAsString("bad"), EDatabaseError);
    EXPECT_EQ(nome->AsString(), "ok");
    EXPECT_EQ(seen, QStringList({"validate:ok", "change:ok"}));
    q->Cancel();

    nome->Required = true;
    q->Insert();
    q->FieldByName("ID")->SetAsInteger(6);
    try {
        // NOME was never set on the new record. The check names the field and leaves the insert
        // open to be completed.
        q->Post();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message, "Field 'NOME' must have a value");
    }
    EXPECT_EQ(q->State(), dsInsert);
    // The dataset is in insert state, where the field could be written a moment ago, so the
    // refusal comes from ReadOnly alone.
    q->FieldByName("ID")->ReadOnly = true;
    EXPECT_THROW(q->FieldByName("ID")->SetAsInteger(1), EDatabaseError);
    q->Cancel();
    EXPECT_EQ(q->RecordCount(), 3);
}

TEST_F(EditingTest, EditOnAnEmptyDatasetInserts) {
    q->SQL.clear();
    q->SQL << "SELECT ID, NOME, QTD FROM ITEM WHERE 1 = 0";
    q->Open();
    // With no record to edit, Edit starts an insert. The unposted record already counts, so
    // IsEmpty is false until Cancel removes it.
    q->Edit();
    EXPECT_EQ(q->State(), dsInsert);
    EXPECT_FALSE(q->IsEmpty());
    q->Cancel();
    EXPECT_TRUE(q->IsEmpty());
    EXPECT_THROW(q->Delete(), EDatabaseError);
}

TEST_F(EditingTest, TransactionsOnTheDatabase) {
    TDatabase& db = mem.database();
    db.StartTransaction();
    EXPECT_TRUE(db.InTransaction());
    try {
        // Transactions do not nest: a second start is refused and the first stays open, as the
        // rollback below relies on.
        db.StartTransaction();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message, "A user transaction is already in progress.");
    }
    db.Execute("DELETE FROM ITEM");
    db.Rollback();
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(rows(), "1=um/10 2=dois/20 3=tres/30");
    // A COMMIT run as a statement ends the transaction as well.
    db.StartTransaction();
    db.Execute("DELETE FROM ITEM WHERE ID = 3");
    db.Execute("COMMIT");
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(rows(), "1=um/10 2=dois/20");
}

}  // namespace

namespace {

TEST_F(EditingTest, AnOpenQueryKeepsReadingAfterARollback) {
    // Adds IDs 10 to 2000, which is 1991 rows, to the three from SetUp: 1994 in all.
    mem.exec("WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
             "INSERT INTO ITEM SELECT i, 'x' || i, i FROM n");
    q->Open();  // reads lazily: most rows are still in the engine's cursor
    mem.database().StartTransaction();
    mem.database().Execute("DELETE FROM ITEM WHERE ID > 100");
    mem.database().Rollback();
    int n = 0;
    // The deletion would have taken the 1900 rows above ID 100. Rolled back, it must neither
    // shorten the walk nor break the cursor.
    for (; !q->Eof(); q->Next())
        ++n;
    EXPECT_EQ(n, 1994);
}

}  // namespace
