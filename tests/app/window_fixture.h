#pragma once
// The window on a simulated box: COM1 is a simulator on a pseudo-terminal,
// COM2 a device that does not exist (tests that need it give it a second
// simulator), dialogs are scripted and timers tick only when told to; all of
// it handed to the window in its services.
//
//   TForm1& form = Open();
//   services.Ports.SetPath(2, second.DevicePath()); // the window sees it at once
#include "app/core/number_format.h"
#include "app/main_window.h"
#include "manual_timer.h"
#include "platform/services.h"
#include "scripted_dialogs.h"
#include "sim/box_simulator.h"
#include "ui_form1.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace zyntra::test {

// Lets the window take events, as its event loop does, until every exchange
// asked for has come back and its outcome is shown.
inline void Settle(TForm1& form)
{
    QCoreApplication::processEvents();
    while (form.Workflow().Pending() != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        QCoreApplication::processEvents();
    }
    form.FinishExchanges();
}

class WindowFixture : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        services.Locale.DecimalSeparator = ".";
        services.Timers = ManualTimers();
        services.Operator = &dialogs;
        std::string error;
        ASSERT_TRUE(box.Start(&error)) << error;
        services.Ports.SetPath(1, box.DevicePath());
        services.Ports.SetPath(2, "/nonexistent/zyntra-com2");
    }
    void TearDown() override { form.reset(); }

    TForm1& Open()
    {
        form = std::make_unique<TForm1>(services);
        Settle(); // the port is open
        return *form;
    }
    void Settle() { test::Settle(*form); }
    Ui::TForm1& Ui() { return form->Controls(); }

    // Chooses a variable as the operator does, in the list's pop-up, so that
    // the window reads it (also when it is the item already shown).
    void Select(int row)
    {
        Choose(row);
        Settle();
    }
    // The same, leaving the read under way.
    void Choose(int row)
    {
        QComboBox* combo = Ui().ComboBox_E2PROM;
        combo->showPopup();
        QAbstractItemView* list = combo->view();
        list->setCurrentIndex(combo->model()->index(row, 0));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(list, &enter);
        ASSERT_FALSE(list->isVisible()) << "the pop-up did not take the choice";
        ASSERT_EQ(combo->currentIndex(), row);
    }
    void TypeAndWrite(const std::string& text)
    {
        Ui().Edit_E2PROM->setText(QString::fromStdString(text));
        Ui().Button_E2PROM->click();
        Settle();
    }
    std::string Field() { return Ui().Edit_E2PROM->text().toStdString(); }
    std::string E2promStatus() { return Ui().Label_E2PROM->text().toStdString(); }
    std::string PortStatus() { return Ui().Label1->text().toStdString(); }
    // The caption without its mnemonic marker.
    std::string SwitchCaption() { return Ui().Button_Switch->text().remove(QLatin1Char('&')).toStdString(); }

    ScriptedDialogs dialogs;
    Services services;
    boxsim::BoxSimulator box;
    std::unique_ptr<TForm1> form;
};

} // namespace zyntra::test
