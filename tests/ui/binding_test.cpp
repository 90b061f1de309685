// The binding of the editor model to the widgets: typing, focus changes,
// Up and Down, the spinner arrows, unit labels, radio buttons, lists and
// check boxes all go through the model, and the widgets follow it.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include "editor/fields.h"
#include "harness.h"

using kelvo::test::Harness;
using kelvo::test::type_and_leave;
using kelvo::test::type_into;

namespace {

QLineEdit* edit(Harness& h, const char* name) { return h.find<QLineEdit>(name); }

}  // namespace

class BindingTest : public QObject {
    Q_OBJECT

    Harness* h_ = nullptr;
    kelvo::ui::MainWindow* window_ = nullptr;

private slots:
    void init() {
        h_ = new Harness;
        window_ = &h_->make();
        h_->find<QTimer>("Timer1")->stop();
        QApplication::setActiveWindow(window_);
        QVERIFY(QTest::qWaitForWindowActive(window_));
    }
    void cleanup() {
        delete h_;
        h_ = nullptr;
    }

    void typing_changes_the_model_one_edit_at_a_time() {
        // The same typing straight into a model gives the texts the window
        // must show: every character is one change, with the handlers'
        // rewrites in between.
        kelvo::Editor reference;
        kelvo::type_text(reference, reference.dead_band, "7.5", false);

        auto& ed = h_->editor();
        QLineEdit* db = edit(*h_, "DBEdit");
        type_into(db, QStringLiteral("7.5"));
        QCOMPARE(ed.dead_band.text, reference.dead_band.text);
        QCOMPARE(ed.dead_band_tenths.text, reference.dead_band_tenths.text);
        QCOMPARE(db->text(), QString::fromStdString(reference.dead_band.text));
        QCOMPARE(edit(*h_, "Edit1")->text(), QString::fromStdString(reference.dead_band_tenths.text));

        // A field without a change handler keeps exactly what was typed,
        // with the cursor where typing left it.
        QLineEdit* posl = edit(*h_, "poslEdit");
        type_into(posl, QStringLiteral("200"));
        QCOMPARE(ed.left_angle.text, std::string("200"));
        QCOMPARE(posl->cursorPosition(), 3);
    }

    void refresh_touches_only_what_changed() {
        QLineEdit* md = edit(*h_, "MDEdit");
        md->setFocus(Qt::MouseFocusReason);
        const long before = h_->view().widget_writes();
        md->end(false);
        QTest::keyClick(md, Qt::Key_Backspace);  // "82" -> "8": no handler, nothing else changes
        QCOMPARE(QString::fromStdString(h_->editor().max_duty.text), QStringLiteral("8"));
        QCOMPARE(h_->view().widget_writes(), before);

        QLineEdit* time = edit(*h_, "uncontimeEdit");
        time->setFocus(Qt::MouseFocusReason);
        time->end(false);
        QTest::keyClick(time, Qt::Key_Backspace);  // "2" -> "": Edit2 follows, nothing more
        QCOMPARE(h_->view().widget_writes(), before + 1);
    }

    void leaving_a_field_runs_its_exit_handler() {
        QLineEdit* md = edit(*h_, "MDEdit");
        type_into(md, QStringLiteral("120"));
        QCOMPARE(md->text(), QStringLiteral("120"));
        // A menu or another window taking the focus is no exit.
        QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
        QApplication::sendEvent(md, &popup);
        QCOMPARE(md->text(), QStringLiteral("120"));
        // Tab to the next field: the value above the range becomes its top.
        QTest::keyClick(md, Qt::Key_Tab);
        QVERIFY(!md->hasFocus());
        QCOMPARE(md->text(), QStringLiteral("98"));
        QCOMPARE(QString::fromStdString(h_->editor().max_duty.text), QStringLiteral("98"));
        // A text that is no number gives the last valid value back.
        type_and_leave(md, QStringLiteral("abc"));
        QCOMPARE(md->text(), QStringLiteral("98"));
    }

    void enter_commits_the_field_where_it_stands() {
        QLineEdit* neutral = edit(*h_, "NeuEdit");
        type_into(neutral, QStringLiteral("700"));
        QTest::keyClick(neutral, Qt::Key_Return);
        QVERIFY(neutral->hasFocus());
        QCOMPARE(neutral->text(), QStringLiteral("1360"));
        QCOMPARE(h_->find<QLabel>("SRLLabel")->text().contains(QStringLiteral("500-1360")), true);
    }

    void typing_is_never_rewritten_under_the_cursor() {
        // The dead band's handlers rewrite its text; not while the user types.
        QLineEdit* db = edit(*h_, "DBEdit");
        type_into(db, QStringLiteral("13"));
        QCOMPARE(db->text(), QStringLiteral("13"));
        QCOMPARE(db->cursorPosition(), 2);
        QCOMPARE(h_->editor().dead_band_spinner.position, 130);  // the spinner follows silently
        QTest::keyClick(db, Qt::Key_Tab);
        QCOMPARE(db->text(), QStringLiteral("13.0"));

        type_into(db, QStringLiteral("0.1"));
        QCOMPARE(db->text(), QStringLiteral("0.1"));
        QTest::keyClick(db, Qt::Key_Tab);
        QCOMPARE(db->text(), QStringLiteral("0.4"));  // below the range: its bottom

        QLineEdit* spd = edit(*h_, "spdEdit");
        type_into(spd, QStringLiteral("1.5"));
        QCOMPARE(spd->text(), QStringLiteral("1.5"));
        QTest::keyClick(spd, Qt::Key_Tab);
        QCOMPARE(spd->text(), QStringLiteral("0"));  // no whole number: the last valid value
    }

    void up_and_down_step_the_spinner_and_are_swallowed() {
        QLineEdit* md = edit(*h_, "MDEdit");
        md->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(md, Qt::Key_Up);
        QCOMPARE(md->text(), QStringLiteral("83"));
        QTest::keyClick(md, Qt::Key_Down);
        QTest::keyClick(md, Qt::Key_Down);
        QCOMPARE(md->text(), QStringLiteral("81"));
        QVERIFY(md->hasFocus());
        // The dead band steps through its hidden tenths edit.
        QLineEdit* db = edit(*h_, "DBEdit");
        db->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(db, Qt::Key_Up);
        QCOMPARE(db->text(), QStringLiteral("6.2"));
        QCOMPARE(h_->editor().dead_band_spinner.position, 62);
    }

    void spinner_arrows_step_without_taking_the_focus() {
        QLineEdit* md = edit(*h_, "MDEdit");
        md->setFocus(Qt::MouseFocusReason);
        QWidget* arrows = h_->view().widget("BTUpDown");
        QTest::mouseClick(arrows, Qt::LeftButton, {}, QPoint(8, 4));
        QCOMPARE(edit(*h_, "BTEdit")->text(), QStringLiteral("1010"));
        QTest::mouseClick(arrows, Qt::LeftButton, {}, QPoint(8, 18));
        QTest::mouseClick(arrows, Qt::LeftButton, {}, QPoint(8, 18));
        QCOMPARE(edit(*h_, "BTEdit")->text(), QStringLiteral("990"));
        QVERIFY(md->hasFocus());
        QCOMPARE(h_->editor().focused, &h_->editor().max_duty);
        // The seconds field steps in tenths.
        QTest::mouseClick(h_->view().widget("uncontimeUpDown"), Qt::LeftButton, {}, QPoint(8, 4));
        QCOMPARE(edit(*h_, "uncontimeEdit")->text(), QStringLiteral("2.2"));
    }

    void a_unit_mark_focuses_the_field_it_sits_in() {
        QLineEdit* md = edit(*h_, "MDEdit");
        type_into(md, QStringLiteral("120"));
        // Every mark the user can see: the field whose box holds it gets the
        // focus, and leaving MDEdit commits it once.
        int clicked = 0;
        for (kelvo::UnitLabel* u : h_->editor().unit_labels) {
            QWidget* mark = h_->find(u->name);
            if (!mark->isVisible()) continue;
            const QPoint centre = mark->mapTo(mark->parentWidget(), mark->rect().center());
            QLineEdit* under = nullptr;
            for (QLineEdit* e : mark->parentWidget()->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly))
                if (e->isVisible() && e->geometry().contains(centre)) under = e;
            QVERIFY2(under != nullptr, u->name);
            QTest::mouseClick(mark, Qt::LeftButton);
            QCOMPARE(QApplication::focusWidget(), under);
            ++clicked;
        }
        QVERIFY(clicked > 0);
        QCOMPARE(md->text(), QStringLiteral("98"));
    }

    void red_font_for_a_limit_beyond_neutral() {
        QLineEdit* lower = edit(*h_, "SRLEdit");
        type_into(lower, QStringLiteral("1600"));
        QVERIFY(h_->editor().pulse_lower.red);
        // A red, and one that stands out from the field as text must
        // (tests/ui/theme_test.cpp measures it in both themes).
        const QColor warned = lower->palette().color(QPalette::Text);
        QCOMPARE(warned.hue(), 0);
        QVERIFY2(warned.saturation() > 150, qPrintable(warned.name()));
        type_into(lower, QStringLiteral("1400"));
        QVERIFY(!h_->editor().pulse_lower.red);
        QCOMPARE(lower->palette().color(QPalette::Text),
                 edit(*h_, "NeuEdit")->palette().color(QPalette::Text));
    }

    void tool_buttons_leave_the_focus_where_it_is_and_commit_the_field() {
        QLineEdit* md = edit(*h_, "MDEdit");
        type_into(md, QStringLiteral("120"));
        QTest::mouseClick(h_->find("SaveBtn"), Qt::LeftButton);  // the stand-in dialog cancels
        QCOMPARE(h_->dialogs_shown.size(), size_t(1));
        QVERIFY(md->hasFocus());
        QCOMPARE(md->text(), QStringLiteral("98"));
        // A push button takes the focus; the field stays committed.
        type_into(md, QStringLiteral("50"));
        QTest::mouseClick(h_->find("ReadBtn"), Qt::LeftButton);
        QVERIFY(!md->hasFocus());
        QCOMPARE(md->text(), QStringLiteral("50"));
    }

    void radio_buttons_switch_the_kind() {
        auto* gyro = qobject_cast<QRadioButton*>(h_->view().widget("GyroSel"));
        auto* servo = qobject_cast<QRadioButton*>(h_->view().widget("ServoSel"));
        kelvo::Editor reference;
        kelvo::click(reference.gyro_button);
        QTest::mouseClick(gyro, Qt::LeftButton, {}, QPoint(8, 11));
        QVERIFY(gyro->isChecked());
        QVERIFY(!servo->isChecked());
        for (kelvo::Edit* e : reference.edits)
            QCOMPARE(edit(*h_, e->name)->text(), QString::fromStdString(e->text));
        QCOMPARE(edit(*h_, "BTEdit")->text(), QStringLiteral("500"));
        // A click on the checked one leaves it checked.
        QTest::mouseClick(gyro, Qt::LeftButton, {}, QPoint(8, 11));
        QVERIFY(gyro->isChecked());
        QCOMPARE(h_->editor().ranges_in_force, kelvo::RangesInForce::Gyro);
        QTest::mouseClick(servo, Qt::LeftButton, {}, QPoint(8, 11));
        QCOMPARE(edit(*h_, "BTEdit")->text(), QStringLiteral("1000"));
        QVERIFY(!gyro->isChecked());
    }

    // Every field's controls are widgets on the panel its place names, and
    // no two fields' widgets cover each other there.
    void every_field_has_its_widgets_in_a_place_of_their_own() {
        struct Placed {
            const char* field;
            const char* name;
            QRect box;
            QWidget* panel;
        };
        std::vector<Placed> placed;
        for (const kelvo::FieldControl& f : kelvo::field_controls()) {
            QWidget* panel = h_->find(f.place.panel == kelvo::PanelId::Main ? "WorkPanel" : "SuperPanel");
            for (const char* name : {f.edit_name, f.tenths_name, f.spinner_name, f.label_name, f.unit_name,
                                     f.list_name, f.check_name, f.ordinary_name, f.gyro_name}) {
                if (name == nullptr) continue;
                QWidget* w = h_->view().widget(name);
                QVERIFY2(w != nullptr, name);
                QCOMPARE(w->parentWidget(), panel);
                placed.push_back({f.field, name, w->geometry(), panel});
            }
        }
        for (const Placed& a : placed)
            for (const Placed& b : placed) {
                if (a.panel != b.panel || std::string_view(a.field) == b.field) continue;
                const QByteArray what = QByteArray(a.name) + " covers " + b.name;
                QVERIFY2(!a.box.intersects(b.box), what.constData());
            }
    }

    void lists_and_check_boxes_set_the_model() {
        auto* st = qobject_cast<QComboBox*>(h_->view().widget("STBox"));
        QCOMPARE(st->currentText(), QStringLiteral("4"));
        st->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(st, Qt::Key_Down);
        QCOMPARE(h_->editor().stretch.index, 3);
        auto* check = qobject_cast<QCheckBox*>(h_->view().widget("eedirCheck"));
        QTest::mouseClick(check, Qt::LeftButton);
        QVERIFY(h_->editor().reversion.checked);
        QTest::mouseClick(check, Qt::LeftButton);
        QVERIFY(!h_->editor().reversion.checked);
        // The model changed from code: the widgets follow on refresh.
        h_->editor().lock.index = 1;
        h_->editor().k20_sel.checked = true;
        h_->view().refresh();
        QCOMPARE(qobject_cast<QComboBox*>(h_->view().widget("RSTBox"))->currentText(), QStringLiteral("Y"));
        QVERIFY(qobject_cast<QCheckBox*>(h_->view().widget("k20_selCheck"))->isChecked());
    }
};

QTEST_MAIN(BindingTest)
#include "binding_test.moc"
