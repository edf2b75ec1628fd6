// A teacher's content: announcements, answer keys, timetable and schedule address, and the
// resource, video and location lists. Staff publish for their own teacher; students linked to
// the teacher and the teacher's staff read.
#include "server/common/Dates.h"
#include "server/common/Refusal.h"
#include "server/endpoints/Endpoints.h"
#include "server/endpoints/Keys.h"
#include "server/endpoints/Notify.h"
#include "server/endpoints/WebAddress.h"
#include "server/store/Store.h"
#include "wire/Separators.h"
#include "wire/Text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace sabora::server {
namespace {

constexpr std::size_t kAnnouncementCharacters = 1000;
constexpr std::size_t kAddressCharacters = 2000;
constexpr std::size_t kNameCharacters = 200;

// Newest first, and among those of one day the last published first: the feed keeps the order
// of equal dates and shows only as many as it has slots. SQLite walks the feed's index in that
// order. PostgreSQL, which on a new store's statistics sorted the text dates after a bitmap scan
// (a sixth of the statement's cost), sends the rows as it finds them, with their ids, and they
// are put in order here; SQLite's rows carry no id, which would cost it a number turned into
// text for each row.
constexpr std::string_view kFeedInOrder =
    "SELECT body, day FROM announcements WHERE teacher_id = $1 ORDER BY day DESC, id DESC";
constexpr std::string_view kFeedAsFound =
    "SELECT body, day, id FROM announcements WHERE teacher_id = $1";

std::vector<std::size_t> newestFirst(const Rows& r, bool inOrder) {
    std::vector<std::size_t> order;
    order.reserve(r.rows.size());
    for (std::size_t i = 0; i < r.rows.size(); ++i)
        if (r.rows[i][0])
            order.push_back(i);
    if (inOrder)
        return order;
    std::vector<std::int64_t> ids(r.rows.size());
    for (const std::size_t i : order)
        ids[i] = r.integer(i, 2);
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const std::string_view dayA = r.view(a, 1), dayB = r.view(b, 1);
        return dayA != dayB ? dayA > dayB : ids[a] > ids[b];
    });
    return order;
}

// Read on its own after the access check, on both stores: riding on the check, each of a feed's
// rows carried the access columns, and with a feed of twenty PostgreSQL spent more on that one
// statement than on the two.
std::string announcementsOf(Call& call) {
    const bool inOrder = call.store.dialect() == Dialect::Sqlite;
    const Rows r = call.store.read([&](Connection& c) {
        return c.exec(inOrder ? kFeedInOrder : kFeedAsFound, {call.teacherId});
    });
    std::string out;
    for (const std::size_t i : newestFirst(r, inOrder)) {
        appendClean(out, r.view(i, 0), "%@");
        out += '%';
        out += appDate(r.view(i, 1));
        out += '@';
    }
    return out;
}

// The latest date the server takes from a phone: its own date plus a day for time zones. A
// phone whose date runs far ahead must neither wipe the feed nor publish an announcement that
// no removal could ever reach, which would head the feed and count against the limit for good.
std::chrono::sys_days latestPhoneDate(const Call& call) {
    using namespace std::chrono;
    return sys_days(dateOfEpochSeconds(call.services.clock.now())) + days(1);
}

std::string publishAnnouncement(Call& call) {
    const Account& staff = call.account;
    const std::string_view value = call.form.require(wire::field::announcement);
    // The date follows the last "%", so a "%" typed into the text stays part of the text.
    const std::size_t cut = value.rfind(kAnnouncementDateSeparator);
    const auto date =
        cut == std::string_view::npos ? std::nullopt : parseAppDate(value.substr(cut + 1));
    if (!date)
        throw badRequest("An announcement is its text, \"%\" and a dd-MM-yyyy date.");
    const std::string body(value.substr(0, cut));
    if (characterCount(body) > kAnnouncementCharacters)
        throw badRequest("The announcement is longer than " +
                         std::to_string(kAnnouncementCharacters) + " characters.");
    const std::chrono::year_month_day day{
        std::min(std::chrono::sys_days(*date), latestPhoneDate(call))};
    const std::string reply = call.store.write([&](Connection& c) -> std::string {
        const Rows n =
            c.exec("SELECT COUNT(*) FROM announcements WHERE teacher_id = $1", {staff.teacherId});
        if (n.integer(0, 0) >= call.services.settings.announcementLimit)
            return "Clear Old";
        c.exec("INSERT INTO announcements (teacher_id, body, day) VALUES ($1, $2, $3)",
               {staff.teacherId, body, storedDate(day)});
        notifyStudentsOf(call, c, staff.teacherId, push::PushEvent::Announcement);
        return "Published.";
    });
    return reply;
}

std::string removeAnnouncements(Call& call) {
    const Account& a = call.account;
    const auto sent =
        makeDate(call.form.integer(wire::field::day), call.form.integer(wire::field::month),
                 call.form.integer(wire::field::year));
    if (!sent)
        throw badRequest("day, month and year do not make a date.");
    // The students' feed asks too; only staff remove anything.
    if (!a.isStaff())
        return "";
    using namespace std::chrono;
    const sys_days from = std::min(sys_days(*sent), latestPhoneDate(call));
    const std::string cutoff =
        storedDate(year_month_day(from - days(call.services.settings.announcementMaxAgeDays)));
    const Rows r = call.store.write([&](Connection& c) {
        return c.exec("DELETE FROM announcements WHERE teacher_id = $1 AND day < $2",
                      {a.teacherId, cutoff});
    });
    return "Removed " + std::to_string(r.affected) + ".";
}

struct AnswerFamily {
    const wire::Endpoint& read;
    const wire::Endpoint& publish;
    std::string_view idField;
    std::optional<int> (*position)(std::string_view);
    const char* family;
};

constexpr std::array<AnswerFamily, 2> kAnswerFamilies{{
    {wire::endpoint::Get_Guide_Answers, wire::endpoint::Upload_Answers, wire::field::quizNum,
     quizAnswerPosition, "q"},
    {wire::endpoint::Get_Exams_Answers, wire::endpoint::Upload_Exam_Answers, wire::field::examNum,
     examAnswerPosition, "e"},
}};

// Every position from the first up to the last one published, a gap as an empty entry, so
// the n-th entry always belongs to the n-th identifier.
std::string answersOf(Call& call, const AnswerFamily& f) {
    const std::int64_t teacher = call.teacherId;
    const Rows r = call.store.read([&](Connection& c) {
        return c.exec("SELECT position, url FROM answer_keys WHERE teacher_id = $1 AND "
                      "family = $2 ORDER BY position",
                      {teacher, std::string(f.family)});
    });
    std::string out;
    std::int64_t next = 0;
    for (std::size_t i = 0; i < r.rows.size(); ++i) {
        for (const std::int64_t at = r.integer(i, 0); next < at; ++next)
            out += '`';
        appendAddress(out, r.view(i, 1), "`");
        out += '`';
        ++next;
    }
    return out;
}

std::string publishAnswer(Call& call, const AnswerFamily& f) {
    const Account& staff = call.account;
    const std::string url = call.form.text(wire::field::toUpload, kAddressCharacters);
    const auto position = f.position(call.form.require(f.idField));
    if (!position)
        throw badRequest("Field " + std::string(f.idField) + " is not an answer-key identifier.");
    call.store.write([&](Connection& c) {
        c.exec("INSERT INTO answer_keys (teacher_id, family, position, url) "
               "VALUES ($1, $2, $3, $4) ON CONFLICT (teacher_id, family, position) "
               "DO UPDATE SET url = excluded.url",
               {staff.teacherId, std::string(f.family), std::int64_t{*position}, url});
        notifyStudentsOf(call, c, staff.teacherId, push::PushEvent::AnswerKey);
    });
    return "Saved.";
}

std::string timetableOf(Call& call) {
    const std::int64_t teacher = call.teacherId;
    return call.store.read([&](Connection& c) {
        return c.exec("SELECT timetable FROM teachers WHERE id = $1", {teacher}).text(0, 0);
    });
}

std::string publishSchedule(Call& call) {
    const Account& staff = call.account;
    const std::string link = call.form.text(wire::field::ScheduleLink, kAddressCharacters);
    call.store.write([&](Connection& c) {
        c.exec("UPDATE teachers SET schedule_link = $1 WHERE id = $2", {link, staff.teacherId});
    });
    return "Saved.";
}

// The student home's schedule button opens this (a GET, "?teacher=" the chosen teacher): it
// leads to the address the teacher's staff last saved on the schedule screen.
std::string openSchedule(Call& call) {
    const std::int64_t teacher = call.teacherId;
    const std::string link = call.store.read([&](Connection& c) {
        return c.exec("SELECT schedule_link FROM teachers WHERE id = $1", {teacher}).text(0, 0);
    });
    if (link.empty())
        throw notFound("No schedule has been published yet.");
    auto target = redirectTarget(link);
    if (!target)
        throw notFound("The published schedule is not a web address.");
    call.redirectTo = std::move(*target);
    return "";
}

struct LinkList {
    const wire::Endpoint& read;
    const char* list;
    char recordSeparator;
    char fieldSeparator;
    const wire::Endpoint* publish; // nullptr: published by the admin command only
    std::string_view publishField;
    bool notifies; // a new entry is news to the students
};

constexpr std::array<LinkList, 3> kLinkLists{{
    {wire::endpoint::Get_Resources, "resource", '`', kResourceLinkSeparator,
     &wire::endpoint::Update_Resources, wire::field::toUpdate, true},
    {wire::endpoint::Get_Videos, "video", '`', kResourceLinkSeparator, nullptr, {}, false},
    {wire::endpoint::Get_Locations, "location", '*', kLocationAddressSeparator,
     &wire::endpoint::Upload_Location, wire::field::locAd, false},
}};

std::string linkListOf(Call& call, const LinkList& l) {
    const std::int64_t teacher = call.teacherId;
    const Rows r = call.store.read([&](Connection& c) {
        return c.exec("SELECT name, address FROM links_published WHERE teacher_id = $1 AND "
                      "list = $2 ORDER BY id",
                      {teacher, std::string(l.list)});
    });
    const std::string separators{l.recordSeparator, l.fieldSeparator};
    std::string out;
    for (std::size_t i = 0; i < r.rows.size(); ++i) {
        appendClean(out, r.view(i, 0), separators);
        out += l.fieldSeparator;
        appendAddress(out, r.view(i, 1), separators);
        out += l.recordSeparator;
    }
    return out;
}

// The app joins name and address with the list's field separator; the name ends at the first
// one, so an address may hold it (as web addresses with "@" do).
std::string publishLink(Call& call, const LinkList& l) {
    const Account& staff = call.account;
    const std::string_view value = call.form.require(l.publishField);
    const std::size_t cut = value.find(l.fieldSeparator);
    if (cut == std::string_view::npos)
        throw badRequest("Field " + std::string(l.publishField) + " must be a name, \"" +
                         l.fieldSeparator + "\" and an address.");
    const std::string name(value.substr(0, cut));
    const std::string address(value.substr(cut + 1));
    if (characterCount(name) > kNameCharacters || characterCount(address) > kAddressCharacters)
        throw badRequest("The name or the address is too long.");
    call.store.write([&](Connection& c) {
        c.exec("INSERT INTO links_published (teacher_id, list, name, address) "
               "VALUES ($1, $2, $3, $4)",
               {staff.teacherId, std::string(l.list), name, address});
        if (l.notifies)
            notifyStudentsOf(call, c, staff.teacherId, push::PushEvent::Resource);
    });
    return "Saved.";
}

} // namespace

void addContentEndpoints(Endpoints& out) {
    using namespace wire::endpoint;
    using wire::field::teacher;
    const AccessRule staff{Access::Staff};
    out.push_back(row(Get_Announcements, linkedContent(teacher), Lane::Read, announcementsOf));
    out.push_back(row(Upload_Announcements, staff, Lane::Write, publishAnnouncement));
    out.push_back(
        row(Remove_Announcement, {Access::SameAccount}, Lane::Write, removeAnnouncements));
    out.push_back(row(Read_Schedule, linkedContent(wire::field::Teacher), Lane::Read, timetableOf));
    out.push_back(row(Update_Schedule, staff, Lane::Write, publishSchedule));
    out.push_back(row(Open_Schedule, linkedContent(teacher), Lane::Read, openSchedule));
    for (const AnswerFamily& f : kAnswerFamilies) {
        out.push_back(row(f.read, linkedContent(teacher), Lane::Read,
                          [&f](Call& c) { return answersOf(c, f); }));
        out.push_back(
            row(f.publish, staff, Lane::Write, [&f](Call& c) { return publishAnswer(c, f); }));
    }
    for (const LinkList& l : kLinkLists) {
        out.push_back(row(l.read, linkedContent(teacher), Lane::Read,
                          [&l](Call& c) { return linkListOf(c, l); }));
        if (l.publish)
            out.push_back(
                row(*l.publish, staff, Lane::Write, [&l](Call& c) { return publishLink(c, l); }));
    }
}

} // namespace sabora::server
