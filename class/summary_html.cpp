/*
 * Makes the class summary as one HTML page, its styles and SVG charts written into it, so that it
 * needs no other file. FormatSummaryPage writes a table with a row for each pupil, then a section
 * for each with a chart and a table of sessions. Chart finds the pupil's highest speed and error
 * count, sets a scale for each, and places bars, line and labels by them. Names and other texts
 * pass through Escaped on their way into the markup.
 */
#include <algorithm>
#include <cmath>

#include "base/control_characters.h"
#include "base/teacher_language.h"
#include "class/results_format.h"
#include "class/summary_outputs.h"

namespace klaviatura {

namespace {

// The chart's box, in the SVG's own units.
constexpr int kChartWidth = 640;
// The four margins below are taken off the box: the plot is 640 - 56 - 48 = 536 wide and 220 - 16
// - 36 = 168 high. They leave room for the scales' figures at the sides and for the dates and the
// legend underneath.
constexpr int kChartHeight = 220;
constexpr int kLeft = 56;
constexpr int kRight = 48;
constexpr int kTop = 16;
constexpr int kBottom = 36;
constexpr double kLabelWidth = 84;  // a session's date and time under the chart

// For the markup, and with the controls of a name read from a file shown as \xNN:
// no line end, escape or bidirectional override reaches the page raw.
std::string Escaped(const std::string& text) {
  // One pass over the text, so the "&" of an entity just written is not escaped again. Both kinds
  // of quote are covered, which lets the result stand in an attribute too.
  std::string escaped;
  for (const char c : EscapeControlCharacters(text)) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// Leaves out needless zeros: 50 is "50" and 0.5 is "0.5".
std::string Number(double value) { return Formatted("%g", value); }

// A scale's top: a round number at or above `value`.
double RoundedUp(double value) {
  // A pupil with no speed or no errors still gets a scale: zero has no logarithm, and Chart
  // divides by the result.
  if (value <= 0) return 1;
  // The power of ten at or below the value: for 37 it is 10, and of 10, 20, 50 and 100 the first
  // to reach 37 is 50.
  const double step = std::pow(10.0, std::floor(std::log10(value)));
  for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
    if (factor * step >= value) return factor * step;
  }
  // Reached only if rounding in the logarithm made the step too small.
  return 10 * step;
}

std::string Chart(const PupilSummary& pupil) {
  const std::size_t count = pupil.sessions.size();
  double topSpeed = 0;
  int topErrors = 0;
  // Both maxima are needed before anything is drawn, since all heights are measured against them.
  // A session without a speed counts as 0 here.
  for (const SessionFile* file : pupil.sessions) {
    topSpeed = std::max(topSpeed, file->record.CharactersPerMinute().value_or(0));
    topErrors = std::max(topErrors, file->record.ErrorTotal());
  }
  const double speedScale = RoundedUp(topSpeed);
  const double errorScale = RoundedUp(topErrors);
  const double plotWidth = kChartWidth - kLeft - kRight;
  const double plotHeight = kChartHeight - kTop - kBottom;
  // Each session gets an equal share of the width and is drawn at the middle of it: with ten
  // sessions a slot is 53.6 wide, and the first stands at 56 + 26.8 = 82.8.
  const double slot = plotWidth / static_cast<double>(count);
  const auto x = [&](std::size_t i) { return kLeft + slot * (static_cast<double>(i) + 0.5); };
  // SVG counts y downward, so the zero line is at 16 + 168 = 184 and greater values have a smaller
  // y.
  const auto bottom = static_cast<double>(kTop) + plotHeight;
  // With ten sessions 84 / 53.6 is rounded up to 2, so every second one is labelled and the labels
  // do not overlap. A session always gives a step of at least 1, as the remainder below needs.
  const auto labelStep = static_cast<std::size_t>(std::ceil(kLabelWidth / slot));

  std::string svg = Formatted(
      "<svg class=\"chart\" width=\"%d\" height=\"%d\" "
      "viewBox=\"0 0 %d %d\" role=\"img\">\n",
      kChartWidth, kChartHeight, kChartWidth, kChartHeight);
  // The name is put into the sentence first and the whole is escaped after, so neither the name
  // nor the translation can break the markup.
  svg += "<title>" +
         Escaped(Formatted(_("%s: speed and errors per session"), pupil.pupil.c_str())) +
         "</title>\n";
  // The frame, the scales at both sides, the half-way line.
  svg += Formatted(
      "<rect x=\"%d\" y=\"%d\" width=\"%.1f\" height=\"%.1f\" fill=\"#fff\" stroke=\"#999\"/>\n",
      kLeft, kTop, plotWidth, plotHeight);
  svg += Formatted("<line x1=\"%d\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#ddd\"/>\n", kLeft,
                   kTop + plotHeight / 2, kLeft + plotWidth, kTop + plotHeight / 2);
  svg += Formatted("<text x=\"%d\" y=\"%d\" text-anchor=\"end\" fill=\"#1565c0\">%s</text>\n",
                   kLeft - 6, kTop + 10, Number(speedScale).c_str());
  svg += Formatted("<text x=\"%d\" y=\"%.1f\" text-anchor=\"end\" fill=\"#1565c0\">0</text>\n",
                   kLeft - 6, bottom);
  svg += Formatted("<text x=\"%.1f\" y=\"%d\" fill=\"#c62828\">%d</text>\n", kLeft + plotWidth + 6,
                   kTop + 10, static_cast<int>(errorScale));
  // Errors: one bar per session, on the right-hand scale.
  for (std::size_t i = 0; i < count; ++i) {
    // Five errors on a scale of 10 give a bar 84 high, whose top is at 184 - 84 = 100.
    const double height = plotHeight * pupil.sessions[i]->record.ErrorTotal() / errorScale;
    // Half the slot leaves gaps between bars; the limit of 40 keeps a pupil with one or two
    // sessions from getting a huge block.
    const double width = std::min(slot * 0.5, 40.0);
    svg += Formatted(
        "<rect class=\"errors\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" "
        "fill=\"#ef9a9a\"><title>%d</title></rect>\n",
        x(i) - width / 2, bottom - height, width, height, pupil.sessions[i]->record.ErrorTotal());
  }
  // Speed: a line through the sessions that have one, a dot at each.
  std::string points;
  // Kept apart from the line's points and added after the polyline, because SVG paints later
  // elements over earlier ones and the dots should lie on top.
  std::string dots;
  for (std::size_t i = 0; i < count; ++i) {
    // A session without a speed adds no point, so the line runs straight from the one before to
    // the one after instead of dropping to zero.
    if (const auto speed = pupil.sessions[i]->record.CharactersPerMinute()) {
      const double y = bottom - plotHeight * *speed / speedScale;
      points += Formatted("%s%.1f,%.1f", points.empty() ? "" : " ", x(i), y);
      dots += Formatted(
          "<circle class=\"speed-point\" cx=\"%.1f\" cy=\"%.1f\" r=\"4\" fill=\"#1565c0\">"
          "<title>%s</title></circle>\n",
          x(i), y, Escaped(Formatted(_("%ld cpm"), std::lround(*speed))).c_str());
    }
    // "12-22 10:15" under a session, as many as there is room for.
    if (i % labelStep == 0) {
      // Eleven characters from index 5 are "12-22T10:15", where the "T" is at index 5.
      std::string when = Iso8601(pupil.sessions[i]->record.start).substr(5, 11);
      when[5] = ' ';
      svg +=
          Formatted("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" fill=\"#555\">%s</text>\n",
                    x(i), bottom + 16, Escaped(when).c_str());
    }
  }
  svg += "<polyline class=\"speed\" fill=\"none\" stroke=\"#1565c0\" stroke-width=\"3\" points=\"" +
         points + "\"/>\n" + dots;
  svg += Formatted(
      "<text x=\"%d\" y=\"%d\" fill=\"#1565c0\">%s</text>"
      "<text x=\"%d\" y=\"%d\" fill=\"#c62828\">%s</text>\n",
      kLeft, kChartHeight - 4, Escaped(_("— speed, characters per minute")).c_str(), kLeft + 300,
      kChartHeight - 4, Escaped(_("▮ errors")).c_str());
  return svg + "</svg>\n";
}

// The rows follow the same order as the chart above them, so the two can be read side by side. A
// missing speed or accuracy is shown as a dash, to tell it from a true 0.
std::string SessionRows(const PupilSummary& pupil) {
  std::string rows = "<table class=\"sessions\">\n<tr><th>" + Escaped(_("Started")) + "</th><th>" +
                     Escaped(_("Machine")) + "</th><th>" + Escaped(_("List")) + "</th><th>" +
                     Escaped(_("Completed")) + "</th><th>" + Escaped(_("Speed, cpm")) +
                     "</th><th>" + Escaped(_("Accuracy, %")) + "</th><th>" + Escaped(_("Errors")) +
                     "</th><th>" + Escaped(_("End")) + "</th></tr>\n";
  for (const SessionFile* file : pupil.sessions) {
    const SessionRecord& record = file->record;
    const auto accuracy = record.Accuracy();
    const auto speed = record.CharactersPerMinute();
    std::string start = Iso8601(record.start);
    // The "T" gives way to a space, and the first 16 characters end at the minutes: "2026-12-22
    // 10:15".
    start[10] = ' ';
    rows += "<tr><td>" + Escaped(start.substr(0, 16)) + "</td><td>" +
            Escaped(record.identity.machine) + "</td><td>" + Escaped(record.identity.list) +
            "</td><td class=\"n\">" + std::to_string(record.Completed()) + "</td><td class=\"n\">" +
            (speed ? std::to_string(std::lround(*speed)) : std::string("—")) +
            "</td><td class=\"n\">" +
            (accuracy ? std::to_string(std::lround(*accuracy * 100)) : std::string("—")) +
            "</td><td class=\"n\">" + std::to_string(record.ErrorTotal()) + "</td><td>" +
            Escaped(EndName(record.end)) + "</td></tr>\n";
  }
  return rows + "</table>\n";
}

}  // namespace

std::string FormatSummaryPage(const std::string& title, const std::vector<PupilSummary>& pupils) {
  // The page's language is itself a translated text, so that it can agree with the language of the
  // headings.
  std::string page = "<!DOCTYPE html>\n<html lang=\"" + Escaped(_("en")) +
                     "\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + Escaped(title) +
                     "</title>\n<style>\n"
                     "body{font-family:sans-serif;margin:2em;color:#222;background:#fff}\n"
                     "table{border-collapse:collapse;margin:1em 0}\n"
                     "th,td{border:1px solid #bbb;padding:.3em .6em;text-align:left}\n"
                     "th{background:#eee}\ntd.n{text-align:right}\ntd{white-space:nowrap}\n"
                     "section{margin-top:2em}\nsvg text{font-size:12px;font-family:sans-serif}\n"
                     "</style>\n</head>\n<body>\n<h1>" +
                     Escaped(title) + "</h1>\n<table class=\"summary\">\n<tr>";
  for (const std::string& heading : SummaryHeadings()) page += "<th>" + Escaped(heading) + "</th>";
  page += "</tr>\n";
  for (const PupilSummary& pupil : pupils) {
    page += "<tr>";
    const auto row = SummaryRow(pupil);
    for (std::size_t column = 0; column < row.size(); ++column) {
      // The first and last columns are set as text, those between as right-aligned figures. Adding
      // 1 to the column, rather than taking 1 from the size, avoids wrapping round on an unsigned
      // zero.
      const bool number = column > 0 && column + 1 < row.size();
      page += std::string(number ? "<td class=\"n\">" : "<td>") + Escaped(row[column]) + "</td>";
    }
    page += "</tr>\n";
  }
  page += "</table>\n";
  // A second pass, so that the whole class table stands before the first pupil's section, with the
  // pupils in the same order in both.
  for (const PupilSummary& pupil : pupils) {
    page += "<section class=\"pupil\">\n<h2>" + Escaped(pupil.pupil) + "</h2>\n" + Chart(pupil) +
            SessionRows(pupil) + "</section>\n";
  }
  return page + "</body>\n</html>\n";
}

}  // namespace klaviatura
