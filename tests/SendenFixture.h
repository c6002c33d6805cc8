#pragma once

#include "lists/Senden.h"
#include "tests/MainFormFixture.h"

#include <QLineEdit>
#include <QPushButton>

// A main window with its send list open, driven through keys and clicks on the grid.
class SendenFixture : public MainFormFixture {
protected:
    TSendenForm* Senden = nullptr;
    TMessageGrid* Grid = nullptr;

    void OpenSendList(QVector<TAdapterInfo> adapters = {{"FAKE0001", "Testadapter"}},
                      std::vector<std::unique_ptr<TCanBackend>> extraBackends = {})
    {
        CreateMainForm(std::move(adapters), std::move(extraBackends));
        Press(QKeySequence(Qt::CTRL | Qt::Key_S));
        Senden = qobject_cast<TSendenForm*>(Main->ChildWindows().value(0));
        ASSERT_NE(Senden, nullptr);
        Grid = Senden->NachrichtenGrid;
        Grid->setFocus();
    }

    void TearDown() override
    {
        // A closed device is deleted later; it must go while the backend that made it exists.
        if (Main && Main->Connection().Connected())
            Main->actVerbinden->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MainFormFixture::TearDown();
    }

    QPoint CellCentre(int col, int gridRow) const { return Grid->CellRect(col, gridRow).center(); }

    void Click(int col, int gridRow)
    {
        QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, CellCentre(col, gridRow));
    }

    void ClickButton(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    // As a user double-clicks: a click, then the second press.
    void DoubleClick(int col, int gridRow)
    {
        Click(col, gridRow);
        QTest::mouseDClick(Grid->viewport(), Qt::LeftButton, {}, CellCentre(col, gridRow));
    }

    // The open cell editor; closed ones stay hidden until deleted later.
    QLineEdit* Editor() const
    {
        for (QLineEdit* editor : Grid->findChildren<QLineEdit*>())
            if (editor->isVisible())
                return editor;
        return nullptr;
    }

    // Types into a cell as a user does: the first character opens the editor.
    void Type(int col, int gridRow, const QString& text)
    {
        Click(col, gridRow);
        QTest::keyClick(Grid, text[0].toLatin1());
        ASSERT_NE(Editor(), nullptr) << "no editor in column " << col;
        QTest::keyClicks(Editor(), text.mid(1));
        QTest::keyClick(Editor(), Qt::Key_Return);
        // Return closes the editor one event later; only that event is let through, so
        // that no tick of the send list is handled behind the test's back.
        QCoreApplication::sendPostedEvents(Grid->itemDelegate(), QEvent::MetaCall);
        ASSERT_EQ(Editor(), nullptr);
    }

    void Space(int col, int gridRow)
    {
        Grid->SetCurrentCell(col, gridRow);
        QTest::keyClick(Grid, Qt::Key_Space);
    }

    const TSendRow& Row(std::size_t index) const { return Senden->Rows().at(index); }
};
