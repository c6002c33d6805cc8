#pragma once

#include "instruments/InstrumentForm.h"
#include "instruments/KonfigDialog.h"
#include "tests/MainFormFixture.h"

#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>

// A connected main window on the fake adapter, frames delivered as a batch of the
// adapter, and modal dialogs answered by a function.
class InstrumentFixture : public MainFormFixture {
protected:
    void Connect()
    {
        if (!Main)
            CreateMainForm();
        Press(QKeySequence(Qt::Key_F2));
        ASSERT_TRUE(Main->Connection().Connected());
    }

    void Deliver(std::vector<TCanMsg> frames)
    {
        ASSERT_NE(Backend->LastDevice, nullptr);
        Backend->LastDevice->Receive(frames);
        Main->Driver().TakeReceived();
    }

    static TCanMsg Frame(uint32_t id, std::initializer_list<uint8_t> data, bool extended = false)
    {
        TCanMsg frame;
        frame.Id = id;
        frame.Flags = uint32_t(data.size()) | (extended ? DriverFlags::Extended : 0);
        std::copy(data.begin(), data.end(), frame.Data);
        return frame;
    }

    static TCanMsg Timed(TCanMsg frame, uint32_t timeMs)
    {
        frame.TimeSec = timeMs / 1000;
        frame.TimeUSec = timeMs % 1000 * 1000;
        return frame;
    }

    static QImage Shot(QWidget* widget)
    {
        QImage image(widget->size(), QImage::Format_RGB32);
        widget->render(&image);
        return image;
    }

    TInstrumentForm* Open(const QString& kind)
    {
        return qobject_cast<TInstrumentForm*>(Main->OpenChildWindow(kind));
    }

    QList<QAction*> WindowEntries() const
    {
        const QList<QAction*> all = Main->FensterMnu->actions();
        return all.mid(3);   // after next, previous and the separator
    }

    // Answers the next modal dialog with `answer` run on it, then its own result.
    template <class Dialog>
    void OnDialog(std::function<void(Dialog&)> answer)
    {
        Prompts->OnModal = [answer](QDialog& dialog) {
            auto* typed = dynamic_cast<Dialog*>(&dialog);
            if (!typed)
                return int(QDialog::Rejected);
            // Shown, so focus moves between its edits as it would.
            dialog.show();
            QApplication::setActiveWindow(&dialog);
            answer(*typed);
            return dialog.result();
        };
    }

    static void Retype(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    TKonfigContext Context() const { return {Main->Prompts(), Main->Display(), Main->ButtonImages()}; }

    void WriteFile(const QString& path, const QByteArray& text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
};
