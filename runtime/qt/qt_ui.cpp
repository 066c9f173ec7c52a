// QtUi: the Qt 6 Widgets frontend. The model owns the state; this file only
// builds widgets from it, mirrors its changes and writes user edits back.
#include "runvex/qt_ui.h"

#include <qdrawutil.h>
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextCursor>

#include <algorithm>
#include <cctype>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runvex/tab_order.h"

namespace runvex {

namespace {

// Converts window units to pixels along the horizontal axis; every x and width passes through
// here, and every y and height through py below, so a geometry is always scaled per axis.
int px(int units) { return pixels_from_units(units, Direction::horizontal); }
int py(int units) { return pixels_from_units(units, Direction::vertical); }

QString to_qt(const std::string& text) { return QString::fromStdString(text); }
// A String is optional text: a null one shows as an empty QString.
QString to_qt(const String& text) { return text ? to_qt(*text) : QString(); }

// A multi-line edit keeps lines ended by "\r\n"; Qt's text uses "\n".
QString to_display(const String& text) {
  // For example "a\r\nb" shows as "a\nb"; from_display turns it back into "a\r\nb" before the text
  // reaches the model.
  QString shown = to_qt(text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return shown;
}
std::string from_display(QString shown) {
  shown.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  return shown.toStdString();
}

// Qt fills an empty window title with the program's name; a blank one stays blank.
QString window_system_title(const QString& title) {
  // A single space keeps the title bar blank without Qt putting the program's name there.
  return title.isEmpty() ? QStringLiteral(" ") : title;
}

// A window with a close command of its own closes only through it or a script.
bool has_close_command(const Window& window) {
  // All three properties must be on: without a border or a title bar the window is frameless (see
  // apply_window), and without the control menu it has no close button.
  return window.border() && window.title_bar() && window.control_menu();
}

// A modal window: closing it from the title bar asks the model, and so does
// Escape in a window without a close command (the user's only other way out).
class ModalDialog : public QDialog {
 public:
  // Holds the model window by reference; the binding that owns this dialog is erased when its
  // modal run ends, and run_modal then deletes the dialog.
  ModalDialog(Window& window, QWidget* parent) : QDialog(parent), window_(window) {}

  // The runtime granted the closing (closequery already ran).
  void close_granted() {
    // Setting the flag first makes the reject() that done() may lead to pass straight through
    // without asking the model a second time.
    granted_ = true;
    done(QDialog::Rejected);
  }

  void reject() override {
    // Once granted, every later reject passes; otherwise the window closes only when request_close
    // allows it, and a refused request leaves the dialog open.
    if (granted_ || request_close(window_)) {
      granted_ = true;
      QDialog::reject();
    }
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    // Escape is swallowed when the window has its own close command, so it only closes through
    // that command or a script; in other windows QDialog's handler turns Escape into reject() and
    // so into the model's question.
    if (event->matches(QKeySequence::Cancel) && has_close_command(window_)) {
      event->accept();
      return;
    }
    QDialog::keyPressEvent(event);
  }

 private:
  Window& window_;
  bool granted_ = false;
};

// A command button is never a default button, so Enter in a field presses
// nothing; Enter or Space presses the button that has the focus.
class CommandPushButton : public QPushButton {
 public:
  // With autoDefault off, the dialog never picks this button as the default for Enter.
  explicit CommandPushButton(QWidget* parent) : QPushButton(parent) { setAutoDefault(false); }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    // Only Return or Enter with no modifier, or with just the keypad modifier, clicks; Shift+Enter
    // and other keys fall through to QPushButton, which handles Space itself.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      event->accept();
      click();
      return;
    }
    QPushButton::keyPressEvent(event);
  }
};

// A group box as a plain etched frame on its own background colour. The style's
// group box lays a darker panel over it, which sets the controls inside apart from
// the box that should share their colour.
class PlainGroupBox : public QGroupBox {
 public:
  explicit PlainGroupBox(QWidget* parent) : QGroupBox(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QFontMetrics metrics(font());
    const QString text = title();
    // With a title the frame starts half a text line down, so its top edge runs through the middle
    // of the title.
    const int top = text.isEmpty() ? 0 : metrics.height() / 2;
    qDrawShadeRect(&painter, rect().adjusted(0, top, 0, 0), palette(), true, 1, 0);
    if (text.isEmpty()) return;
    // The label starts one average character in from the left and is 4 pixels wider than the text,
    // leaving a small gap on each side where the frame line is painted over.
    const QRect label(metrics.averageCharWidth(), 0, metrics.horizontalAdvance(text) + 4,
                      metrics.height());
    // Filling the label with the box's own background erases the frame line behind the title
    // before the text is drawn.
    painter.fillRect(label, palette().color(backgroundRole()));
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(label, Qt::AlignCenter, text);
  }
};

// An icon by its name on a window: a number N is the program's icon group N, the
// resource ":/icons/N.png"; anything else (a stock icon such as "AppIcon!", none,
// or a group the program lacks) is the application's icon.
QIcon icon_named(const std::string& name) {
  // Only a non-empty string of ASCII digits counts: "1000" is a group, while "", "AppIcon!" and
  // "12a" are not.
  const bool group = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c));
  });
  if (group) {
    const QString resource = QStringLiteral(":/icons/%1.png").arg(QString::fromStdString(name));
    // For "1000" this checks ":/icons/1000.png"; a missing resource falls through to the
    // application's icon.
    if (QFileInfo::exists(resource)) return QIcon(resource);
  }
  // The application's icon may itself be null if none was ever set.
  return QApplication::windowIcon();
}

QColor resolve(const Colour& colour) {
  // An RGB colour is used as it stands; only a system colour depends on the current application
  // palette.
  if (!colour.system) return QColor(colour.red, colour.green, colour.blue);
  QPalette palette = QApplication::palette();
  switch (*colour.system) {
    case SystemColour::window_background:
      return palette.color(QPalette::Window);
    case SystemColour::window_text:
      return palette.color(QPalette::WindowText);
    case SystemColour::button_face:
      return palette.color(QPalette::Button);
  }
  // Reached only by a value outside the listed enumerators.
  return palette.color(QPalette::Window);
}

Qt::Alignment to_qt(Alignment alignment) {
  switch (alignment) {
    case Alignment::left:
      return Qt::AlignLeft;
    case Alignment::center:
      return Qt::AlignHCenter;
    case Alignment::right:
      return Qt::AlignRight;
  }
  return Qt::AlignLeft;
}

int frame_style(BorderStyle border) {
  switch (border) {
    case BorderStyle::none:
      return QFrame::NoFrame;
    case BorderStyle::box:
      return QFrame::Box | QFrame::Plain;
    case BorderStyle::lowered:
      return QFrame::Panel | QFrame::Sunken;
    case BorderStyle::raised:
      return QFrame::Panel | QFrame::Raised;
  }
  return QFrame::NoFrame;
}

QFont to_qt(const Font& font) {
  // An empty face keeps the application's default font; a size of 0 or less keeps that font's
  // point size.
  QFont qt_font = font.face.empty() ? QApplication::font() : QFont(to_qt(font.face));
  if (font.size > 0) qt_font.setPointSize(font.size);
  // Qt 6 weights run from 1 to 1000, so a weight of 0 becomes 1 and 1200 becomes 1000.
  qt_font.setWeight(static_cast<QFont::Weight>(std::clamp(font.weight, 1, 1000)));
  return qt_font;
}

// The order here is the order of the return values of show_message_box: for yes_no_cancel, Yes is
// 1, No is 2 and Cancel is 3.
std::vector<QMessageBox::StandardButton> buttons_of(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::ok:
      return {QMessageBox::Ok};
    case MessageButtons::ok_cancel:
      return {QMessageBox::Ok, QMessageBox::Cancel};
    case MessageButtons::yes_no:
      return {QMessageBox::Yes, QMessageBox::No};
    case MessageButtons::yes_no_cancel:
      return {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
    case MessageButtons::retry_cancel:
      return {QMessageBox::Retry, QMessageBox::Cancel};
    case MessageButtons::abort_retry_ignore:
      return {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore};
  }
  return {QMessageBox::Ok};
}

QMessageBox::Icon icon_of(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::none:
      return QMessageBox::NoIcon;
    case MessageIcon::information:
      return QMessageBox::Information;
    case MessageIcon::stop_sign:
      return QMessageBox::Critical;
    case MessageIcon::exclamation:
      return QMessageBox::Warning;
    case MessageIcon::question:
      return QMessageBox::Question;
  }
  return QMessageBox::Information;
}

// The window that a dialog or box belongs to: the innermost open modal window.
QWidget* dialog_parent() { return QApplication::activeModalWidget(); }

}  // namespace

// The frontend's private state: one Binding per open window, stacked as run_modal nests.
struct QtUi::Impl {
  // The widgets of one open window.
  struct Binding {
    // The model window this binding shows; run_modal sets it before the widgets are built.
    Window* window = nullptr;
    // Parent of every widget of the window, so deleting it deletes them all, along with the radio
    // group.
    ModalDialog* dialog = nullptr;
    // One exclusive group shared by all radio buttons of the window, made on the first radio
    // button.
    QButtonGroup* radio_group = nullptr;
    // Keyed by the model control; control_removed erases an entry before its widget is deleted.
    std::unordered_map<const Control*, QWidget*> widgets;
    std::vector<QWidget*> tab_chain;  // the widgets in tab order
    // Widgets that lie wholly outside the window, with the focus policy each had.
    std::unordered_map<QWidget*, Qt::FocusPolicy> out_of_sight;
  };

  // run_modal pushes a binding for each window it opens, so a window opened from inside another's
  // modal run lies after it.
  std::vector<std::unique_ptr<Binding>> open;  // innermost last
  // Guards the edit signals: QPlainTextEdit::textChanged also fires on setPlainText, and without
  // this flag the model's own change would be written back to it.
  bool syncing = false;                        // model → widget in progress
  // Tracks whether this frontend has pushed a wait cursor, so at most one override is on the
  // stack.
  bool cursor_overridden = false;

  // A linear search over the open windows; a null window, or one that is not open, gives null.
  Binding* binding_of(const Window* window) const {
    for (const auto& b : open) {
      if (b->window == window) return b.get();
    }
    return nullptr;
  }

  QWidget* widget_of(const Control& control) const {
    // A control without a parent, or one whose window is not open, has no widget.
    Binding* b = binding_of(control.parent_if_any());
    if (!b) return nullptr;
    auto it = b->widgets.find(&control);
    return it == b->widgets.end() ? nullptr : it->second;
  }

  QWidget* make_widget(Control& control, Binding& binding) {
    // Every widget is a child of the window's dialog and lives as long as it unless
    // control_removed deletes it earlier.
    QWidget* parent = binding.dialog;
    Control* model = &control;
    switch (control.kind()) {
      case ControlKind::commandbutton: {
        auto* button = new CommandPushButton(parent);
        // The widget is the connection's context, so the connection goes away with the widget; the
        // lambda captures the model control's pointer.
        QObject::connect(button, &QPushButton::clicked, button, [model] { fire_clicked(*model); });
        return button;
      }
      case ControlKind::statictext: {
        auto* label = new QLabel(parent);
        label->setTextFormat(Qt::PlainText);
        // Word wrap lets long static text break across lines within the control's height.
        label->setWordWrap(true);
        return label;
      }
      case ControlKind::singlelineedit: {
        auto* edit = new QLineEdit(parent);
        // textEdited fires only for the user's typing, not for setText, and the syncing check
        // guards it as well.
        QObject::connect(edit, &QLineEdit::textEdited, edit, [this, model](const QString& text) {
          if (!syncing) model->set_text(text.toStdString());
        });
        return edit;
      }
      case ControlKind::multilineedit: {
        auto* edit = new QPlainTextEdit(parent);
        edit->setTabChangesFocus(true);  // Tab moves on; it is never typed into the text
        QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [this, model, edit] {
          // Lines are converted back to "\r\n" before the model sees them.
          if (!syncing) model->set_text(from_display(edit->toPlainText()));
        });
        return edit;
      }
      case ControlKind::radiobutton: {
        auto* radio = new QRadioButton(parent);
        // Exclusive by default, so checking one radio button unchecks the others of the same
        // window.
        if (!binding.radio_group) binding.radio_group = new QButtonGroup(binding.dialog);
        binding.radio_group->addButton(radio);
        QObject::connect(radio, &QRadioButton::clicked, radio, [model] {
          // The model is checked before the clicked event fires, so a script reading the radio
          // button inside the event sees it checked.
          model->set_checked(true);
          fire_clicked(*model);
        });
        return radio;
      }
      case ControlKind::groupbox:
        return new PlainGroupBox(parent);
    }
    // Reached only by a kind outside the listed ones: a bare widget that still takes a geometry.
    return new QWidget(parent);
  }

  void apply_text(Control& control, QWidget* widget) {
    // Each branch casts to one widget class; the edits compare before setting so that an unchanged
    // text keeps the user's cursor and selection.
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      label->setText(to_qt(control.text()));
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
      QString text = to_qt(control.text());
      if (edit->text() != text) edit->setText(text);
    } else if (auto* log = qobject_cast<QPlainTextEdit*>(widget)) {
      QString text = to_display(control.text());
      if (log->toPlainText() != text) {
        log->setPlainText(text);
        // After the text is replaced, the cursor moves to the end so the last lines stay in view.
        log->moveCursor(QTextCursor::End);  // the newest lines of a log in sight
      }
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      button->setText(to_qt(control.text()));
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
      group->setTitle(to_qt(control.text()));
    }
  }

  void apply_colours(Control& control, QWidget* widget) {
    // Starting from the application's palette each time means a colour set to none goes back to
    // the style's default rather than keeping the last one.
    QPalette palette = QApplication::palette(widget);
    if (control.text_colour()) {
      QColor colour = resolve(*control.text_colour());
      // One text colour covers labels, edits and buttons, which read their text from different
      // roles.
      for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(role, colour);
      }
    }
    if (control.background_colour()) {
      // An edit's background is its text area; a radio button keeps the white of
      // its indicator.
      const bool edit = control.kind() == ControlKind::singlelineedit ||
                        control.kind() == ControlKind::multilineedit;
      QColor colour = resolve(*control.background_colour());
      palette.setColor(QPalette::Window, colour);
      palette.setColor(edit ? QPalette::Base : QPalette::Button, colour);
    }
    widget->setPalette(palette);
    // The widget paints its own background only while a background colour is set; otherwise the
    // parent's background shows through.
    widget->setAutoFillBackground(control.background_colour().has_value());
  }

  void apply_border(Control& control, QWidget* widget) {
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
      // A line edit has only a frame on or off, so every border style other than none shows its
      // usual frame.
      edit->setFrame(control.border() != BorderStyle::none);
    } else if (auto* frame = qobject_cast<QFrame*>(widget)) {
      // The other QFrame widgets (labels and the multi-line edit) take the full style; a group box
      // or button is no QFrame and is left as it is.
      frame->setFrameStyle(frame_style(control.border()));
    }
  }

  void apply_alignment(Control& control, QWidget* widget) {
    // Only labels and single-line edits take an alignment; both are also centred vertically.
    Qt::Alignment horizontal = to_qt(control.alignment());
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      label->setAlignment(horizontal | Qt::AlignVCenter);
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
      edit->setAlignment(horizontal | Qt::AlignVCenter);
    }
  }

  void apply_scroll_bars(Control& control, QWidget* widget) {
    auto* edit = qobject_cast<QPlainTextEdit*>(widget);
    if (!edit) return;
    // Off hides a bar for good; on shows it only when the text overflows.
    edit->setHorizontalScrollBarPolicy(control.h_scroll_bar() ? Qt::ScrollBarAsNeeded
                                                              : Qt::ScrollBarAlwaysOff);
    edit->setVerticalScrollBarPolicy(control.v_scroll_bar() ? Qt::ScrollBarAsNeeded
                                                            : Qt::ScrollBarAlwaysOff);
    // A horizontal scroll bar means long lines scroll instead of wrapping.
    edit->setLineWrapMode(control.h_scroll_bar() ? QPlainTextEdit::NoWrap
                                                 : QPlainTextEdit::WidgetWidth);
  }

  void apply_checked(Control& control, QWidget* widget, Binding& binding) {
    auto* button = qobject_cast<QAbstractButton*>(widget);
    // Nothing is done for a widget that cannot be checked or already matches the model, so no
    // signal is raised for no change.
    if (!button || !button->isCheckable() || button->isChecked() == control.checked()) return;
    // An exclusive group refuses to uncheck its checked button; the model decides.
    QButtonGroup* group = binding.radio_group;
    // Exclusivity is turned off for the change only, so the model can uncheck the last checked
    // button, then turned back on.
    if (group) group->setExclusive(false);
    button->setChecked(control.checked());
    if (group) group->setExclusive(true);
  }

  void apply(Control& control, QWidget* widget, Binding& binding, ControlProperty property) {
    // The earlier value is restored at the end, so a call made while already syncing leaves the
    // flag on.
    bool was_syncing = std::exchange(syncing, true);
    switch (property) {
      case ControlProperty::name:
      // Neither changes the widget: the tab order is set only when the window is built
      // (order_tabs).
      case ControlProperty::tab_order:
        break;
      case ControlProperty::x:
      case ControlProperty::y:
      case ControlProperty::width:
      case ControlProperty::height:
        // Any one of the four properties sets the whole geometry from the model; for example x 100
        // and width 400 become px(100) and px(400) pixels.
        widget->setGeometry(px(control.x()), py(control.y()), px(control.width()),
                            py(control.height()));
        // A move or a resize can carry the control into or out of the window's visible area.
        keep_focus_in_sight(binding);
        break;
      case ControlProperty::text:
        apply_text(control, widget);
        break;
      case ControlProperty::font:
        widget->setFont(to_qt(control.font()));
        break;
      case ControlProperty::text_colour:
      case ControlProperty::background_colour:
        // Both colours are rebuilt together, from a fresh palette.
        apply_colours(control, widget);
        break;
      case ControlProperty::enabled:
        widget->setEnabled(control.enabled());
        break;
      case ControlProperty::visible:
        // isVisibleTo the parent reflects the widget's own shown or hidden state even before the
        // dialog is shown, so an unchanged state causes no show or hide.
        if (widget->isVisibleTo(widget->parentWidget()) != control.visible()) {
          widget->setVisible(control.visible());
        }
        break;
      case ControlProperty::checked:
        apply_checked(control, widget, binding);
        break;
      case ControlProperty::password:
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
          edit->setEchoMode(control.password() ? QLineEdit::Password : QLineEdit::Normal);
        }
        break;
      case ControlProperty::display_only:
        // A line edit and a multi-line edit are distinct classes, so each is checked on its own.
        if (auto* edit = qobject_cast<QLineEdit*>(widget))
          edit->setReadOnly(control.display_only());
        if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) {
          edit->setReadOnly(control.display_only());
        }
        break;
      case ControlProperty::border:
        apply_border(control, widget);
        break;
      case ControlProperty::h_scroll_bar:
      case ControlProperty::v_scroll_bar:
        apply_scroll_bars(control, widget);
        break;
      case ControlProperty::alignment:
        apply_alignment(control, widget);
        break;
    }
    syncing = was_syncing;
  }

  void apply_all(Control& control, QWidget* widget, Binding& binding) {
    // One property stands for each group that apply handles together: x for the geometry,
    // text_colour for both colours, h_scroll_bar for both bars.
    for (ControlProperty property :
         {ControlProperty::x, ControlProperty::text, ControlProperty::font,
          ControlProperty::text_colour, ControlProperty::enabled, ControlProperty::visible,
          ControlProperty::checked, ControlProperty::password, ControlProperty::display_only,
          ControlProperty::border, ControlProperty::h_scroll_bar, ControlProperty::alignment}) {
      apply(control, widget, binding, property);
    }
  }

  void apply_window(Window& window, Binding& binding, WindowProperty property) {
    ModalDialog* dialog = binding.dialog;
    switch (property) {
      case WindowProperty::title:
        // An empty title becomes a single space so the title bar stays blank.
        dialog->setWindowTitle(window_system_title(to_qt(window.title())));
        break;
      case WindowProperty::x:
      case WindowProperty::y:
        dialog->move(px(window.x()), py(window.y()));
        break;
      case WindowProperty::width:
      case WindowProperty::height:
        // A fixed size also stops the user from resizing the window.
        dialog->setFixedSize(px(window.width()), py(window.height()));
        keep_focus_in_sight(binding);
        break;
      case WindowProperty::background_colour: {
        QPalette palette = QApplication::palette(dialog);
        if (window.background_colour()) {
          // Without a colour the palette stays the application's, which clears an earlier
          // background colour.
          palette.setColor(QPalette::Window, resolve(*window.background_colour()));
        }
        dialog->setPalette(palette);
        break;
      }
      case WindowProperty::window_type:
      case WindowProperty::title_bar:
      case WindowProperty::control_menu:
      case WindowProperty::border: {
        // The flags are rebuilt from scratch each time, so the order in which these properties
        // change does not matter.
        Qt::WindowFlags flags = Qt::Dialog;
        if (!window.border() || !window.title_bar()) {
          flags |= Qt::FramelessWindowHint;
        } else {
          // CustomizeWindowHint with only the title hint gives a title bar with no buttons; the
          // control menu adds the system menu and the close button.
          flags |= Qt::WindowTitleHint | Qt::CustomizeWindowHint;
          if (window.control_menu()) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        }
        bool shown = dialog->isVisible();
        // Changing a widget's flags hides it, so a shown dialog is shown again.
        dialog->setWindowFlags(flags);
        if (shown) dialog->show();
        break;
      }
      case WindowProperty::icon:
        dialog->setWindowIcon(icon_named(window.icon()));
        break;
      case WindowProperty::center:
        break;  // centring is the runtime's
    }
  }

  void build(Window& window, Binding& binding) {
    // The new dialog's parent is the innermost active modal window, if any.
    auto* dialog = new ModalDialog(window, dialog_parent());
    binding.dialog = dialog;
    dialog->setModal(true);
    // border sets the window flags, width the fixed size and x the position; each stands for its
    // whole group in apply_window.
    for (WindowProperty property :
         {WindowProperty::border, WindowProperty::title, WindowProperty::width, WindowProperty::x,
          WindowProperty::background_colour, WindowProperty::icon}) {
      apply_window(window, binding, property);
    }
    for (Control* control : window.control()) {
      QWidget* widget = make_widget(*control, binding);
      // The widget is recorded before apply_all, because the geometry step reaches it through
      // binding.widgets in keep_focus_in_sight.
      binding.widgets[control] = widget;
      apply_all(*control, widget, binding);
    }
    // The first control of the `control` array lies on top.
    for (auto it = window.control().rbegin(); it != window.control().rend(); ++it) {
      // Raising in reverse leaves the first control raised last and so on top of the others.
      binding.widgets[*it]->raise();
    }
    // The tab chain must exist before focus_first can choose from it.
    order_tabs(window, binding);
    keep_focus_in_sight(binding);
    focus_first(binding);
  }

  // The runtime's tab sequence, less the controls that never take the focus (a
  // group box): Qt ignores an order given to such a widget, which would leave the
  // control after it out of place. A control with tab order 0 takes the focus
  // only by a click.
  static void order_tabs(Window& window, Binding& binding) {
    for (Control* control : window.control()) {
      QWidget* widget = binding.widgets[control];
      // A control with tab order 0 or less that Tab could reach keeps only click focus; for
      // example a line edit with tab order 0 is skipped by Tab but still takes a click.
      if (control->tab_order() <= 0 && (widget->focusPolicy() & Qt::TabFocus)) {
        widget->setFocusPolicy(Qt::ClickFocus);
      }
    }
    binding.tab_chain.clear();
    for (Control* control : tab_sequence(window)) {
      QWidget* widget = binding.widgets[control];
      // Widgets without tab focus, such as a group box, drop out of the chain: for a sequence A,
      // group box, B the chain is A, B.
      if (widget->focusPolicy() & Qt::TabFocus) binding.tab_chain.push_back(widget);
    }
    for (std::size_t i = 1; i < binding.tab_chain.size(); ++i) {
      // Qt's tab order is set pair by pair, each widget followed by the next.
      QWidget::setTabOrder(binding.tab_chain[i - 1], binding.tab_chain[i]);
    }
  }

  // The focus goes to the first control of the tab order that can take it.
  static void focus_first(Binding& binding) {
    for (QWidget* widget : binding.tab_chain) {
      // Only a widget with full tab focus, enabled and not hidden within the dialog takes the
      // focus; isVisibleTo works before the dialog has been shown.
      if ((widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget->isEnabled() &&
          widget->isVisibleTo(binding.dialog)) {
        widget->setFocus(Qt::TabFocusReason);
        return;
      }
    }
  }

  // A control that lies wholly outside the window (the log of the narrowed main
  // window) cannot be seen, so it takes no focus until the window shows it again.
  static void keep_focus_in_sight(Binding& binding) {
    // Child geometries are in the dialog's own coordinates, so they compare directly with its
    // rect.
    const QRect inside = binding.dialog->rect();
    bool lost_focus = false;
    for (const auto& [control, widget] : binding.widgets) {
      // Only a widget that lies wholly outside counts: with a dialog 600 pixels wide, a widget at
      // x 700 is out, while one at x 590 and 40 wide is still in.
      const bool out = !widget->geometry().intersects(inside);
      auto hidden = binding.out_of_sight.find(widget);
      if (out && hidden == binding.out_of_sight.end()) {
        // The first policy is kept only once, so a widget that goes out twice still gets its
        // original policy back.
        binding.out_of_sight.emplace(widget, widget->focusPolicy());
        widget->setFocusPolicy(Qt::NoFocus);
        if (widget->hasFocus() || binding.dialog->focusWidget() == widget) {
          widget->clearFocus();
          lost_focus = true;
        }
      } else if (!out && hidden != binding.out_of_sight.end()) {
        // The policy the widget had before it went out is restored when any part of it is back in
        // the window.
        widget->setFocusPolicy(hidden->second);
        binding.out_of_sight.erase(hidden);
      }
    }
    // The focus that was lost moves to the first control that can take it.
    if (lost_focus) focus_first(binding);
  }

  // Shows the change now: the procedure that made it may hold the event loop.
  static void repaint_now(QWidget* widget) {
    // A hidden widget is left for the normal paint when it is shown.
    if (!widget->isVisible()) return;
    widget->repaint();
    // A scroll area draws its content in its viewport, which needs its own repaint.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) area->viewport()->repaint();
  }
};

QtUi::QtUi() : impl_(std::make_unique<Impl>()) { install_font_substitutions(); }

QtUi::~QtUi() {
  // Balances a wait cursor that was still pushed when the frontend went away.
  if (impl_->cursor_overridden) QApplication::restoreOverrideCursor();
}

QWidget* QtUi::widget_of(const Control& control) const { return impl_->widget_of(control); }

QWidget* QtUi::widget_of(const Window& window) const {
  Impl::Binding* b = impl_->binding_of(&window);
  // Null when the window is not open in this frontend.
  return b ? b->dialog : nullptr;
}

bool QtUi::run_modal(Window& window) {
  // Without a QApplication there are no widgets to show, and false tells the caller the window was
  // not run.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
  // The binding is on the stack before build, so a change the model reports while the widgets are
  // built already finds it.
  impl_->open.push_back(std::make_unique<Impl::Binding>());
  Impl::Binding& binding = *impl_->open.back();
  binding.window = &window;
  impl_->build(window, binding);
  // The QPointer becomes null if the dialog is destroyed during its run, in which case the delete
  // below does nothing.
  QPointer<ModalDialog> dialog = binding.dialog;
  // Blocks in a nested event loop until the dialog is done; windows opened from inside push and
  // erase their own bindings meanwhile.
  dialog->exec();
  // The binding is found by its window rather than taken from the back, and erasing it before the
  // delete means no model change reaches the dialog's widgets afterwards.
  auto it = std::find_if(impl_->open.begin(), impl_->open.end(),
                         [&](const auto& b) { return b->window == &window; });
  impl_->open.erase(it);
  delete dialog.data();
  return true;
}

void QtUi::close_window(Window& window) {
  // A window that is not open is ignored.
  if (Impl::Binding* b = impl_->binding_of(&window)) b->dialog->close_granted();
}

int QtUi::show_message_box(const std::string& title, const std::string& text, MessageIcon icon,
                           MessageButtons buttons) {
  QMessageBox box(icon_of(icon), window_system_title(to_qt(title)), to_qt(text),
                  QMessageBox::NoButton, dialog_parent());
  box.setTextFormat(Qt::PlainText);
  std::vector<QMessageBox::StandardButton> kinds = buttons_of(buttons);
  for (QMessageBox::StandardButton kind : kinds) box.addButton(kind);
  // The first button is the default, so Enter answers 1.
  box.setDefaultButton(kinds.front());
  box.exec();
  QMessageBox::StandardButton clicked = box.standardButton(box.clickedButton());
  auto found = std::find(kinds.begin(), kinds.end(), clicked);
  // Closed without a button (Escape where no button cancels): the last button.
  if (found == kinds.end()) return static_cast<int>(kinds.size());
  // The 1-based position of the clicked button: for yes_no_cancel, No returns 2.
  return static_cast<int>(found - kinds.begin()) + 1;
}

int QtUi::folder_dialog(const std::string& title, std::string& folder) {
  QString chosen = QFileDialog::getExistingDirectory(
      dialog_parent(), to_qt(title), to_qt(folder),
      QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  // A cancelled dialog returns 0 and leaves folder as it was.
  if (chosen.isEmpty()) return 0;
  folder = chosen.toStdString();
  return 1;
}

int QtUi::file_open_dialog(const std::string& title, std::string& path, std::string& file) {
  // The dialog opens in the folder that holds the given path; an empty path leaves the starting
  // folder to Qt.
  QString start = path.empty() ? QString() : QFileInfo(to_qt(path)).absolutePath();
  QString chosen = QFileDialog::getOpenFileName(dialog_parent(), to_qt(title), start, QString(),
                                                nullptr, QFileDialog::DontUseNativeDialog);
  if (chosen.isEmpty()) return 0;
  path = chosen.toStdString();
  // For a chosen "/home/u/a.txt", path becomes the whole path and file becomes "a.txt".
  file = QFileInfo(chosen).fileName().toStdString();
  return 1;
}

void QtUi::set_mouse_pointer(MousePointer pointer) {
  // A second hourglass replaces the pushed cursor instead of stacking another, so one restore
  // always brings the normal pointer back.
  if (pointer == MousePointer::hourglass) {
    if (impl_->cursor_overridden) {
      QApplication::changeOverrideCursor(Qt::WaitCursor);
    } else {
      QApplication::setOverrideCursor(Qt::WaitCursor);
      impl_->cursor_overridden = true;
    }
  } else if (impl_->cursor_overridden) {
    QApplication::restoreOverrideCursor();
    impl_->cursor_overridden = false;
  }
}

void QtUi::set_focus(Control& control) {
  Impl::Binding* b = impl_->binding_of(control.parent_if_any());
  QWidget* widget = impl_->widget_of(control);
  // A widget was found only if its window is open, so b is not null once widget is not.
  if (!widget || b->out_of_sight.count(widget)) return;  // the user could not see it
  widget->setFocus(Qt::OtherFocusReason);
}

int QtUi::get_environment(Environment& environment) {
  QScreen* screen = QGuiApplication::primaryScreen();
  // Without a screen the environment is left unchanged and -1 reports the failure.
  if (!screen) return -1;
  // The full geometry of the primary screen in pixels, not its available area.
  environment.screen_width = screen->geometry().width();
  environment.screen_height = screen->geometry().height();
  return 1;
}

void QtUi::window_changed(Window& window, WindowProperty property) {
  // A change to a window that is not open is ignored; build reads every property when it opens.
  if (Impl::Binding* b = impl_->binding_of(&window)) impl_->apply_window(window, *b, property);
}

void QtUi::control_changed(Control& control, ControlProperty property) {
  Impl::Binding* b = impl_->binding_of(control.parent_if_any());
  if (!b) return;
  auto it = b->widgets.find(&control);
  if (it == b->widgets.end()) return;
  impl_->apply(control, it->second, *b, property);
  // The change is painted at once, even while a script keeps the event loop busy.
  Impl::repaint_now(it->second);
}

void QtUi::set_application_icon(const std::string& icon) {
  QIcon shown = icon_named(icon);
  // A null icon leaves the application's icon as it is.
  if (!shown.isNull()) QApplication::setWindowIcon(shown);
}

void QtUi::control_removed(Control& control) {
  Impl::Binding* b = impl_->binding_of(control.parent_if_any());
  if (!b) return;
  auto it = b->widgets.find(&control);
  if (it == b->widgets.end()) return;
  QWidget* widget = it->second;
  // Every reference goes first, so a later apply, focus or tab step cannot reach the widget.
  b->widgets.erase(it);
  b->out_of_sight.erase(widget);
  b->tab_chain.erase(std::remove(b->tab_chain.begin(), b->tab_chain.end(), widget),
                     b->tab_chain.end());
  // Later: the control may be going away inside its own widget's signal.
  widget->hide();
  // Dropping every connection means the widget's signals can no longer call into the removed model
  // control.
  widget->disconnect();
  widget->deleteLater();
}

void install_font_substitutions() {
  const QStringList faces{QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")};
  for (const char* design_face : {"宋体", "仿宋_GB2312", "隶书"}) {
    QString face = QString::fromUtf8(design_face);
    // A face that already has substitutes keeps them, so repeated calls change nothing; the serif
    // face is tried before the sans face.
    if (QFont::substitutes(face).isEmpty()) QFont::insertSubstitutions(face, faces);
  }
}

int run_qt_application(Application& application, int argc, char** argv, StartValues start) {
  // The QApplication is made before the QtUi and so destroyed after it, which the QtUi requires.
  QApplication qt_application(argc, argv);
  QtUi ui;
  // Returns the result of run_application, which runs the program with this frontend.
  return run_application(application, argc, argv, ui, start);
}

}  // namespace runvex
