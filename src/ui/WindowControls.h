#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>

#include "ui/KeyFilters.h"

namespace terravol {

// Controls carry their names, so that code and tests find them by name.
template<class Control> Control *namedControl(const QString &objectName, QWidget *parent)
{
    auto *control = new Control(parent);
    control->setObjectName(objectName);
    return control;
}

inline QPushButton *namedButton(const QString &objectName, const QString &caption, QWidget *parent)
{
    auto *button = namedControl<QPushButton>(objectName, parent);
    button->setText(caption);
    return button;
}

inline QRadioButton *namedOption(const QString &objectName, const QString &caption, QWidget *parent)
{
    auto *option = namedControl<QRadioButton>(objectName, parent);
    option->setText(caption);
    return option;
}

inline QLabel *namedLabel(const QString &objectName, const QString &caption, QWidget *parent)
{
    auto *label = namedControl<QLabel>(objectName, parent);
    label->setText(caption);
    return label;
}

// A list to choose from, never typed into.
inline QComboBox *listBox(const QString &objectName, int minimumWidth, QWidget *parent)
{
    auto *box = namedControl<QComboBox>(objectName, parent);
    box->setMinimumWidth(minimumWidth);
    refuseTyping(box);
    return box;
}

// A box that shows a name the window was opened on: read, never typed into, and passed over by Tab.
inline QLineEdit *nameDisplay(const QString &objectName, QWidget *parent)
{
    auto *box = namedControl<QLineEdit>(objectName, parent);
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

// A simple combo box that shows a name the window was opened on: disabled, so never typed into, yet its text
// drawn in the colours of an enabled box, so that it reads as clearly.
inline QComboBox *disabledNameBox(const QString &objectName, QWidget *parent)
{
    auto *box = namedControl<QComboBox>(objectName, parent);
    box->setEditable(true);
    box->setEnabled(false);
    QPalette palette = box->palette();
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::Base, QPalette::ButtonText, QPalette::WindowText})
        palette.setColor(QPalette::Disabled, role, palette.color(QPalette::Active, role));
    box->setPalette(palette);
    return box;
}

// A password box shows a "*" for each character, whatever the style would draw.
inline QLineEdit *passwordBox(const QString &objectName, QWidget *parent)
{
    auto *box = namedControl<QLineEdit>(objectName, parent);
    box->setEchoMode(QLineEdit::Password);
    box->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    return box;
}

} // namespace terravol
