/*
 * Checks and splits the bodies of requests by a table of field lists. DecodeRequest finds the row
 * for an id, cuts its list into words and lets ReadField take each word's bytes from one shared
 * wire reader, so the position in the body moves on with every word. Faults gather in the body's
 * failure text, and the first one ends the loop. The result is looked up afterwards by field name;
 * RequestName uses the same table to tell whether a server takes an id.
 */
#include "testing/peer/RequestBodies.h"

#include <cstdlib>

#include "testing/WireReader.h"
#include "util/CodePage.h"

namespace Peer {

namespace {

// One row of the table. The servers value is a mask of ServerBit values, so one message can belong
// to several servers.
struct RequestSpec {
    int id;
    const char* name;
    int servers;
    // Fields in wire order, "kind:name[/secret]" separated by blanks. Kinds: i int32, h int16,
    // b byte, s<width> string for a field of width bytes, k<n> raw block of n bytes, g int32
    // length and that many game bytes (0..8000). Secrets: L login digest, S bank digest, K by
    // kind, T token, P table password, H hidden.
    const char* fields;
};

// Short names for the servers column only. Inside a field list the letters L and S after a slash
// mean secrets, not servers.
constexpr int A = kAuthServer, L = kLobbyServer, S = kSignUpServer, G = kGameServer;

// FindSpec returns the first row with an id, so an id must stand here once; the order of rows does
// not matter. A list split over two literals needs a blank at the break, or the last word of one
// line joins the first of the next. An empty list, as for 11130, means a body of zero bytes.
const RequestSpec kRequests[] = {
    {4, "MSGRESNETTYPE", S, "i:value s1:text"},
    {20, "MSGREQPLAYERINFO", L | S,
     "i:areaid i:user s21:account s35:digest/L i:mask i:gameid i:param i:zero"},
    {26, "MSGMARKMAIL", L, "h:action i:areaid i:user i:mailid"},
    {30, "MSGMODIFYPASSWORD", L, "i:areaid i:user i:kind s33:olddigest/K s35:newdigest/H"},
    {31, "MSGBANKINOUT", L | G, "i:areaid i:user s36:digest/S i:direction i:amount"},
    {60, "MSGGSCHAT", L | G,
     "i:roomid i:kind i:value1 i:value2 s24:sender i:value3 i:value4 i:value5 s1025:text"},
    {100, "MSGPLAYERITEMACT", L | G,
     "i:areaid i:user i:itemid i:one i:one2 i:targetarea i:targetuser"},
    {110, "MSGBUYITEM", L,
     "i:goodsid h:count i:zero i:areaid i:user s36:digest/S i:value1 i:value2"},
    {120, "MSGPLAYERTASKACT", L, "i:value1 i:value2 i:value3 i:value4"},
    {10001, "MSGAUTHLOGIN", A,
     "i:lead s24:account i:areaid i:user h:zero s33:digest/L s18:mac k16:token/T"},
    {10020, "MSGAUTHREGISTER", A,
     "s21:account s23:nickname i:areaid h:zero s33:digest/H b:gender s20:mac i:zero s44:extra "
     "i:head i:head2"},
    {11001, "MSGLSLOGIN", L, "s24:account i:areaid i:user h:zero s33:digest/L s18:mac k16:token/T"},
    {11020, "MSGLSMODIFYINFO", L,
     "i:areaid i:user s33:digest/L s21:nickname h:zero b:gender i:head i:head2"},
    {11030, "MSGLSLOCKMACHINE", L, "i:areaid i:user h:lock s33:digest/L k16:token/T s21:mac"},
    {11053, "MSGBANKTRANSFER", L,
     "i:areaid i:user i:targetarea i:targetuser i:amount s36:digest/S"},
    {11091, "MSGLSSINGUP", L, "i:areaid i:user"},
    {11093, "MSGLSGIFTBAG", L, "i:areaid i:user"},
    {11120, "MSGLSCDKEY", L, "i:areaid i:user s10:card s33:text s33:digest/H"},
    {11130, "MSGLSBIGWHEEL", L, ""},
    {12001, "MSGSSLOGIN", S, "i:areaid i:user s34:digest/L h:zero k16:token/T"},
    {12040, "MSGSSREQMATCHIO", S, "i:matchid i:roomid i:signup"},
    {13010, "MSGGSCLIENTENTER", G, "i:roomid i:areaid i:user s33:digest/L k16:token/T"},
    {13020, "MSGGSGETDATA", G, "i:roomid i:msgid i:zero1 i:zero2 i:zero3"},
    {13030, "MSGGAMEMSG", G, "i:roomid g:data"},
    {13080, "MSGPLAYERCHANGESEAT", G,
     "i:roomid i:areaid i:user i:fromtable i:fromseat b:flag1 i:totable i:toseat b:flag2 "
     "s33:password/P i:value1 i:value2 b:flag3 b:flag4"},
    {13090, "MSGGSPLAYERSTATE", G, "i:roomid i:areaid i:user i:status i:newstatus"},
    {13091, "MSGGSACCEPTINVITE", G, "i:roomid i:value i:seat i:areaid i:user"},
    {13092, "MSGGSQUICKJOIN", G, "i:roomid"},
    {13100, "MSGGSROOMSET", G,
     "i:zero i:areaid i:user i:value1 b:flag1 b:flag2 b:flag3 i:value2 i:value3 i:value4 "
     "i:value5 s16:text i:value6 i:value7 i:value8"},
    {13110, "MSGPLAYERACT", G,
     "i:roomid i:action i:areaid i:user i:targetarea i:targetuser i:value3"},
    {13130, "MSGGSGAMEREADY", G, "i:roomid"},
};

// Checked before the block is read, so a wild length in the body is reported as such and never
// used as a size.
constexpr long kMaxGameBytes = 8000;

const RequestSpec* FindSpec(int id) {
    for (const RequestSpec& spec : kRequests) {
        if (spec.id == id) return &spec;
    }
    return nullptr;
}

// A letter that is not listed gives kNone, so a new secret letter must be added here or its field
// counts as an ordinary one.
Secret SecretOf(char c) {
    switch (c) {
        case 'L':
            return Secret::kLoginDigest;
        case 'S':
            return Secret::kSafeDigest;
        case 'K':
            return Secret::kKindDigest;
        case 'T':
            return Secret::kToken;
        case 'P':
            return Secret::kTablePassword;
        case 'H':
            return Secret::kHidden;
        default:
            return Secret::kNone;
    }
}

// Reads one field of a field list word ("s24:account/L") into the body.
void ReadField(std::string_view word, Testing::CWireReader& r, DecodedBody& body) {
    // For "s35:digest/L" the colon is at 3 and the slash at 10, so the name is the 6 characters
    // from 4, "digest", the size is 35 and the secret letter is L. For "i:user" there is no slash,
    // the name runs to the end, and the empty size text gives 0, which kind i does not use.
    const size_t colon = word.find(':');
    const size_t slash = word.find('/');
    BodyField field;
    field.name = std::string(word.substr(
        colon + 1, slash == std::string_view::npos ? std::string_view::npos : slash - colon - 1));
    if (slash != std::string_view::npos) field.secret = SecretOf(word[slash + 1]);
    const char kind = word[0];
    const size_t size =
        static_cast<size_t>(std::atoi(std::string(word.substr(1, colon - 1)).c_str()));
    switch (kind) {
        case 'i':
            field.number = r.i32();
            break;
        case 'h':
            field.number = r.i16();
            break;
        case 'b':
            field.number = r.u8();
            break;
        case 's':
            field.kind = BodyField::kText;
            // The bytes as they came are kept beside the UTF-8 text, so a caller can still compare
            // the wire form.
            field.gbk = r.str(size);
            field.text = AnsiToUtf8(field.gbk);
            break;
        case 'k':
            field.kind = BodyField::kBlock;
            field.text = r.raw(size);
            break;
        case 'g': {
            const int32_t length = r.i32();
            // The length is judged only if it could be read; a body that ends inside it is
            // reported by DecodeRequest with the reader's own failure text.
            if (r.ok() && (length < 0 || length > kMaxGameBytes)) {
                body.failure = "game data of " + std::to_string(length) + " bytes";
                return;
            }
            // One g word yields two fields: "length" first, then the data under its own name. A
            // 13030 body therefore decodes to roomid, length and data.
            BodyField count;
            count.name = "length";
            count.number = length;
            body.fields.push_back(count);
            field.kind = BodyField::kText;
            // The guard keeps a negative number from turning into a huge size_t.
            field.gbk = r.raw(static_cast<size_t>(length > 0 ? length : 0));
            field.text = AnsiToUtf8(field.gbk);
            break;
        }
        default:
            break;
    }
    body.fields.push_back(std::move(field));
}

}  // namespace

// Returns the first field of that name. The pointer goes into the fields vector, so it is good
// only until the vector changes or the body goes away.
const BodyField* DecodedBody::Find(std::string_view field) const {
    for (const BodyField& f : fields) {
        if (f.name == field) return &f;
    }
    return nullptr;
}

// A text or block field gives 0 too, since its number is never set; use Find to tell an absent
// field from a zero.
long long DecodedBody::Int(std::string_view field) const {
    const BodyField* f = Find(field);
    return f ? f->number : 0;
}

const std::string& DecodedBody::Text(std::string_view field) const {
    // Static, so that the reference returned for an absent field outlives the call.
    static const std::string kEmpty;
    const BodyField* f = Find(field);
    return f ? f->text : kEmpty;
}

const char* RequestName(int id, int servers) {
    const RequestSpec* spec = FindSpec(id);
    // One shared bit is enough: id 31 is known to a caller asking for the lobby or the game
    // server, but is null for the sign-up server alone.
    return spec && (spec->servers & servers) ? spec->name : nullptr;
}

// Which server got the message is not checked here; that is RequestName's part. After a failure
// the fields read so far stay in the body, so callers must look at ok() before they use them.
DecodedBody DecodeRequest(int id, std::string_view bytes) {
    DecodedBody body;
    body.id = id;
    const RequestSpec* spec = FindSpec(id);
    if (!spec) {
        body.failure = "unknown";
        return body;
    }
    body.name = spec->name;
    Testing::CWireReader r(bytes);
    const std::string_view fields = spec->fields;
    size_t start = 0;
    // With "i:areaid i:user" the first word ends at 8 and the next starts at 9; the second finds
    // no blank, ends at 15 and sets start to 16, past the end, which stops the loop.
    while (start < fields.size() && body.ok() && r.ok()) {
        size_t end = fields.find(' ', start);
        if (end == std::string_view::npos) end = fields.size();
        ReadField(fields.substr(start, end - start), r, body);
        start = end + 1;
    }
    // A failure already set by ReadField wins over the reader's, and leftover bytes are counted
    // only when all fields were read, so the text names the first cause.
    if (body.ok() && !r.ok()) body.failure = r.Failure();
    if (body.ok() && r.Left() != 0) {
        body.failure = std::to_string(r.Left()) + " bytes left over";
    }
    return body;
}

}  // namespace Peer
