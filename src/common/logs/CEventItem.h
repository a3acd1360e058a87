/*
 * Implements the event and alarm interfaces as plain holders of data that is fixed once a factory
 * returns. Callers get an item from a static Create function, check it for null, read it through
 * the getters and finish with Release. Nothing here changes an item after that, so the getters
 * give the same answers for its whole life.
 */
#pragma once

#include "common/logs/zemEventItem.h"

// An event is a number, a time and a text, all set by the constructor.
class CEventItem : public zemEventItem
{
public:
    // Null when memory is exhausted. Released through Release().
    static CEventItem* Create(uint32_t number, const wxDateTime& time, const wxString& text);

    void Release() override;
    uint32_t GetNumber() const override { return m_number; }
    wxDateTime GetTime() const override { return m_time; }
    wxString GetText() const override { return m_text; }

protected:
    // Protected so that outside callers go through Create, which turns a failed allocation into
    // null; Release needs an object made with new.
    CEventItem(uint32_t number, const wxDateTime& time, const wxString& text)
        : m_number(number), m_time(time), m_text(text)
    {
    }

private:
    uint32_t m_number;
    wxDateTime m_time;
    wxString m_text;
};

// An alarm has up to two ends, coming and going, each with a time, a list of values and a
// reference number. The flag tells which factory built it: 1 for cleared, 0 for active.
class CAlarmItem : public zemAlarmItem
{
public:
    // An alarm that came and went: state 0, flag 1. Null when memory is exhausted.
    static CAlarmItem* CreateCleared(uint32_t number, const wxDateTime& activationTime,
                                     const wxDateTime& deactivationTime, const wxString& groupText,
                                     const wxString& text, uint32_t alarmClass, zemAlarmValueList activationValues,
                                     zemAlarmValueList deactivationValues, uint32_t onRef, uint32_t offRef);
    // The same as CreateCleared.
    static CAlarmItem* Create(uint32_t number, const wxDateTime& activationTime, const wxDateTime& deactivationTime,
                              const wxString& groupText, const wxString& text, uint32_t alarmClass,
                              zemAlarmValueList activationValues, zemAlarmValueList deactivationValues, uint32_t onRef,
                              uint32_t offRef);
    // An alarm without a deactivation (state 1 while still active): the
    // deactivation time stays invalid, flag 0. Null when memory is exhausted.
    static CAlarmItem* CreateActive(uint32_t number, const wxDateTime& activationTime, uint32_t state,
                                    const wxString& groupText, const wxString& text, uint32_t alarmClass,
                                    zemAlarmValueList activationValues, zemAlarmValueList deactivationValues,
                                    uint32_t onRef, uint32_t offRef);

    void Release() override;
    uint32_t GetNumber() const override { return m_number; }
    wxDateTime GetActivationTime() const override { return m_activationTime; }
    // Invalid for items from CreateActive, so test it with IsValid before formatting or comparing.
    wxDateTime GetDeactivationTime() const override { return m_deactivationTime; }
    uint32_t GetState() const override { return m_state; }
    wxString GetText() const override { return m_text; }
    wxString GetGroupText() const override { return m_groupText; }
    uint32_t GetClass() const override { return m_class; }
    // The list is returned by value; a loop over it should fetch it once and keep it.
    zemAlarmValueList GetActivationValues() const override { return m_activationValues; }
    zemAlarmValueList GetDeactivationValues() const override { return m_deactivationValues; }
    uint32_t GetOnRef() const override { return m_onRef; }
    uint32_t GetOffRef() const override { return m_offRef; }
    unsigned char GetFlag() const override { return m_flag; }

protected:
    // Leaves an empty item that the factories fill field by field.
    CAlarmItem() = default;

private:
    uint32_t m_number = 0;
    wxDateTime m_activationTime;
    // A default wxDateTime is invalid, and that is how a missing deactivation shows.
    wxDateTime m_deactivationTime;
    wxString m_text;
    wxString m_groupText;
    uint32_t m_state = 0;
    uint32_t m_class = 0;
    zemAlarmValueList m_activationValues;
    zemAlarmValueList m_deactivationValues;
    uint32_t m_onRef = 0;
    uint32_t m_offRef = 0;
    unsigned char m_flag = 0;
};
