/*
 * Holds the table that turns report markup into plain, Unicode or RTF text, and looks up single
 * entities in it. Callers that convert text walk the rows from first to last, so row order is part
 * of the data. The lookup reads the same rows, which keeps both uses in step.
 */
#include "common/html/zemMarkup.h"

namespace
{
// Each row gives the markup, then its plain, Unicode and RTF forms. The whole "<sup>3</sup>" must
// stand before "<sup>": that way "m<sup>3</sup>" becomes one superscript character, while
// "<sup>-2</sup>" falls through to the general rows. A Greek row after "&amp;" still sees its
// result, so "&amp;alpha;" ends as alpha. RTF escapes carry the code in decimal: 0x03B1 is 945.
// ZEM_MARKUP_ROWS must match the number of rows, since a shorter list would leave null pointers at
// the end.
const zemMarkupRow kMarkup[ZEM_MARKUP_ROWS] = {
    {L"<I>", L"", L"", L""},
    {L"<B>", L"", L"", L""},
    {L"</I>", L"", L"", L""},
    {L"</B>", L"", L"", L""},
    {L"<br>", L"", L"", L""},
    {L"<BR>", L"", L"", L""},
    {L"<sup>3</sup>", L"\x00B3", L"\x00B3", L"\x00B3"},
    {L"<sup>2</sup>", L"\x00B2", L"\x00B2", L"\x00B2"},
    {L"<sup>", L"", L"", L"{\\super "},
    {L"</sup>", L"", L"", L"}"},
    {L"<sub>", L"", L"", L"{\\sub "},
    {L"</sub>", L"", L"", L"}"},
    {L"&gt;", L">", L">", L">"},
    {L"&lt;", L"<", L"<", L"<"},
    {L"&deg;", L"\x00B0", L"\x00B0", L"\x00B0"},
    {L"&amp;", L"&", L"&", L"&"},
    {L"&alpha;", L"(alpha)", L"\x03B1", L"\\u945"},
    {L"&beta;", L"(beta)", L"\x03B2", L"\\u946"},
    {L"&gamma;", L"(gamma)", L"\x03B3", L"\\u947"},
    {L"&delta;", L"(delta)", L"\x03B4", L"\\u948"},
    {L"&epsilon;", L"(epsilon)", L"\x03B5", L"\\u949"},
    {L"&zeta;", L"(zeta)", L"\x03B6", L"\\u950"},
    {L"&eta;", L"(eta)", L"\x03B7", L"\\u951"},
    {L"&theta;", L"(theta)", L"\x03B8", L"\\u952"},
    {L"&iota;", L"(iota)", L"\x03B9", L"\\u953"},
    {L"&kappa;", L"(kappa)", L"\x03BA", L"\\u954"},
    {L"&lambda;", L"(lambda)", L"\x03BB", L"\\u955"},
    {L"&micro;", L"(mu)", L"\x03BC", L"\\u956"},
    {L"&mu;", L"(mu)", L"\x03BC", L"\\u956"},
    {L"&nu;", L"(nu)", L"\x03BD", L"\\u957"},
    {L"&xi;", L"(xi)", L"\x03BE", L"\\u958"},
    {L"&omicron;", L"(omicron)", L"\x03BF", L"\\u959"},
    {L"&pi;", L"(pi)", L"\x03C0", L"\\u960"},
    {L"&rho;", L"(rho)", L"\x03C1", L"\\u961"},
    {L"&sigmaf;", L"(sigmaf)", L"\x03C2", L"\\u962"},
    {L"&sigma;", L"(sigma)", L"\x03C3", L"\\u963"},
    {L"&tau;", L"(tau)", L"\x03C4", L"\\u964"},
    {L"&upsilon;", L"(upsilon)", L"\x03C5", L"\\u965"},
    {L"&upsih;", L"(upsih)", L"\x03D2", L"\\u978"},
    {L"&phi;", L"(phi)", L"\x03C6", L"\\u966"},
    {L"&chi;", L"(chi)", L"\x03C7", L"\\u967"},
    {L"&psi;", L"(psi)", L"\x03C8", L"\\u968"},
    {L"&omega;", L"(omega)", L"\x03C9", L"\\u969"},
    {L"&Alpha;", L"(Alpha)", L"\x0391", L"\\u913"},
    {L"&Beta;", L"(Beta)", L"\x0392", L"\\u914"},
    {L"&Gamma;", L"(Gamma)", L"\x0393", L"\\u915"},
    {L"&Delta;", L"(Delta)", L"\x0394", L"\\u916"},
    {L"&Epsilon;", L"(Epsilon)", L"\x0395", L"\\u917"},
    {L"&Zeta;", L"(Zeta)", L"\x0396", L"\\u918"},
    {L"&Eta;", L"(Eta)", L"\x0397", L"\\u919"},
    {L"&Theta;", L"(Theta)", L"\x0398", L"\\u920"},
    {L"&Iota;", L"(Iota)", L"\x0399", L"\\u921"},
    {L"&Kappa;", L"(Kappa)", L"\x039A", L"\\u922"},
    {L"&Lambda;", L"(Lambda)", L"\x039B", L"\\u923"},
    {L"&Micro;", L"(Mu)", L"\x039C", L"\\u924"},
    {L"&Mu;", L"(Mu)", L"\x039C", L"\\u924"},
    {L"&Nu;", L"(Nu)", L"\x039D", L"\\u925"},
    {L"&Xi;", L"(Xi)", L"\x039E", L"\\u926"},
    {L"&Omicron;", L"(Omicron)", L"\x039F", L"\\u927"},
    {L"&Pi;", L"(Pi)", L"\x03A0", L"\\u928"},
    {L"&Rho;", L"(Rho)", L"\x03A1", L"\\u929"},
    {L"&Sigmaf;", L"(Sigmaf)", L"\x03A2", L"\\u930"},
    {L"&Sigma;", L"(Sigma)", L"\x03A3", L"\\u931"},
    {L"&Tau;", L"(Tau)", L"\x03A4", L"\\u932"},
    {L"&Upsilon;", L"(Upsilon)", L"\x03A5", L"\\u933"},
    {L"&Upsih;", L"(Upsih)", L"\x03D2", L"\\u978"},
    {L"&Phi;", L"(Phi)", L"\x03A6", L"\\u934"},
    {L"&Chi;", L"(Chi)", L"\x03A7", L"\\u935"},
    {L"&Psi;", L"(Psi)", L"\x03A8", L"\\u936"},
    {L"&Omega;", L"(Omega)", L"\x03A9", L"\\u937"},
    {L"&radic;", L"(sqrt)", L"\x221A", L"\\u8730"},
};
} // namespace

// The array is static and has no end marker; walk exactly ZEM_MARKUP_ROWS entries and do not free
// it.
const zemMarkupRow* zemMarkupTable()
{
    return kMarkup;
}

// Rebuilds the full entity and compares it with the rows: "alpha" becomes "&alpha;" and gives 945,
// "Alpha" gives 913. An empty name becomes "&;", which matches no row.
unsigned zemMarkupEntityCode(const wxString& name)
{
    const wxString markup = "&" + name + ";";
    for (const zemMarkupRow& row : kMarkup)
    {
        // Tag rows are passed over by their first character. Entity rows have a one-character
        // Unicode form, so its first element is the whole answer; a new entity row must keep to
        // that.
        if (row.markup[0] == L'&' && markup == row.markup)
            return unsigned(row.unicode[0]);
    }
    return 0;
}
