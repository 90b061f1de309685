#include "editor/codec.h"

#include <algorithm>

#include "editor/editor.h"
#include "editor/handlers.h"
#include "editor/numtext.h"

namespace kelvo {

namespace {

// Constants rounded to extended precision, as the device's formulas use them.
constexpr long double k0_01 = 0.01L;
constexpr long double k0_02 = 0.02L;
constexpr long double k0_1 = 0.1L;
constexpr long double k0_05 = 0.05L;
constexpr long double k0_001 = 0.001L;
constexpr long double k1_97 = 1.0L / 97.0L;
constexpr long double k1_255 = 1.0L / 255.0L;
constexpr long double k1_63 = 1.0L / 63.0L;
constexpr long double k10_63 = 0.15873015873015873463L;
constexpr long double k5_63 = 0.079365079365079367314L;
// These two are double constants widened.
constexpr long double k12_6 = 12.6;
constexpr long double k6_3 = 6.3;

// A computed code that does not fit its field is held at the nearest end of
// the field's range, instead of being cut to its low bits, which would turn
// it into an unrelated value (boost 10 us would become 3212 us).
uint32_t saturate(long long code, const FieldDef& f) {
    const long long top = (1LL << f.width()) - 1;
    return uint32_t(std::clamp(code, 0LL, top));
}

void set_saturated(ConfigBlock& b, const FieldDef& f, long long code) { set_field(b, f, saturate(code, f)); }

int Int(const Edit& e, int fallback) { return int_or(e.text, fallback); }

long double Num(const Editor& ed, const Edit& e, long double fallback) {
    return num_or(e.text, fallback, ed.decimal_separator);
}

float Single(long double v) { return float(v); }

long long RNE(long double x) { return to_integer(rne(x)); }

// To sync an edit to a spinner: put the edit back to the spinner's position
// when the two disagree.
void sync(Edit& e, Spinner& s, int fallback) {
    if (Int(e, fallback) != query(s)) set_text(e, int_text(query(s)));
}

uint8_t set_low_bits_count(uint32_t mask, int width) {
    int n = 0;
    while (n < width && (mask >> n) & 1u) ++n;
    return uint8_t(n);
}

uint32_t low_ones(int index) {
    const int n = index & 31;
    return (n == 0) ? 0u : (0xFFFFFFFFu >> (32 - n));
}

// The protection time: limited to 0..100 s, the tenths edit synced, then
// encoded from the visible edit read again.
long long encode_prot_time(Editor& ed, Edit& visible, Spinner& spinner, Edit& tenths) {
    float v = Single(Num(ed, visible, 0));
    if (v < 0) {
        v = 0;
        set_position(spinner, 0);
    } else if (v > 100) {
        v = 100;
        set_position(spinner, 1000);
    }
    if (RNE(v * 10.0L) != query(spinner)) set_text(tenths, int_text(query(spinner)));
    long double w = Num(ed, visible, 0);
    if (w < 0) w = 0;
    if (w > 100) w = 100;
    return RNE(w * 10.0L);
}

uint8_t encode_prot_pwm(Editor& ed, Edit& edit, Spinner& spinner) {
    float v = Single(Num(ed, edit, 0));
    if (v < 0) {
        v = 0;
        set_position(spinner, 0);
    } else if (v > 97) {
        v = 97;
        set_position(spinner, 97);
    }
    if (RNE(v) != query(spinner)) set_text(edit, int_text(query(spinner)));
    long double w = Num(ed, edit, 0);
    if (w < 0) w = 0;
    if (w > 97) w = 97;
    return uint8_t(RNE(w * 255.0L * k1_97));
}

uint8_t encode_angle(Edit& edit, Spinner& spinner) {
    sync(edit, spinner, 128);
    int v = Int(edit, 128) & 0xFF;
    if (v < spinner.Min)
        v = spinner.Min;
    else if (v > spinner.Max)
        v = spinner.Max;
    return uint8_t(v);
}

// The uncontrolled position: synced to its spinner, then held inside the
// spinner's range. Returns the value in microseconds to encode.
int uncontrolled_position(Editor& ed, int fallback) {
    const int a = Int(ed.unconposEdit, fallback);
    if (a != query(ed.unconposUpDown)) set_text(ed.unconposEdit, int_text(query(ed.unconposUpDown)));
    if (a < ed.unconposUpDown.Min)
        set_text(ed.unconposEdit, int_text(ed.unconposUpDown.Min));
    else if (a > ed.unconposUpDown.Max)
        set_text(ed.unconposEdit, int_text(ed.unconposUpDown.Max));
    return Int(ed.unconposEdit, fallback);
}

void sync_uncontrolled_time(Editor& ed, long double fallback) {
    const float t = Single(Num(ed, ed.uncontimeEdit, fallback));
    if (RNE(t * 10.0L) != query(ed.uncontimeUpDown)) set_text(ed.Edit2, int_text(query(ed.uncontimeUpDown)));
}

}  // namespace

void EncodeBlock(Editor& ed, ConfigBlock& b) {
    b.fill(0);
    sync(ed.MDEdit, ed.MDUpDown, 82);
    const bool G = ed.GyroSel.checked;
    set_field(b, field::servo_kind, G ? 1 : 0);
    set_field(b, field::stretch, uint32_t(ed.STBox.index));
    set_field(b, field::lock, uint32_t(ed.RSTBox.index) & 1u);
    set_field(b, field::max_duty_1, uint32_t(RNE(Int(ed.MDEdit, 82) * 255.0L * k0_01)));
    set_field(b, field::max_duty_2, uint32_t(RNE(Int(ed.MDEdit, 82) * 255.0L * k0_01)));
    set_field(b, field::fixed_flags, 0x04);
    set_field(b, field::allow_uncontrolled, ed.unconenCheck.checked);
    set_field(b, field::reversion, ed.eedirCheck.checked);
    set_field(b, field::left_angle, encode_angle(ed.poslEdit, ed.poslUpDown));
    set_field(b, field::right_angle, encode_angle(ed.poshEdit, ed.poshUpDown));
    set_field(b, field::prot1_time,
              uint32_t(encode_prot_time(ed, ed.prot1_timeEdit, ed.prot1_timeUpDown, ed.Edit3)));
    set_field(b, field::prot2_time,
              uint32_t(encode_prot_time(ed, ed.prot2_timeEdit, ed.prot2_timeUpDown, ed.Edit4)));
    set_field(b, field::prot1_pwm, encode_prot_pwm(ed, ed.prot1_pwmEdit, ed.prot1_pwmUpDown));
    set_field(b, field::prot2_pwm, encode_prot_pwm(ed, ed.prot2_pwmEdit, ed.prot2_pwmUpDown));

    {
        float v = Single(Num(ed, ed.pot_sam_timesEdit, 0));
        if (v < 0) {
            v = 0;
            set_position(ed.pot_sam_timesUpDown, 0);
        } else if (v > 255) {
            v = 255;
            set_position(ed.pot_sam_timesUpDown, 255);
        }
        if (RNE(v) != query(ed.pot_sam_timesUpDown))
            set_text(ed.pot_sam_timesEdit, int_text(query(ed.pot_sam_timesUpDown)));
        set_field(b, field::pot_sam_times, uint32_t(RNE(Num(ed, ed.pot_sam_timesEdit, 0)) & 0xFF));
    }

    set_field(b, field::prot_pot_err, low_ones(ed.prot_pot_errBox.index));
    set_field(b, field::prot1en, ed.prot1enCheck.checked);
    set_field(b, field::prot2en, ed.prot2enCheck.checked);
    set_field(b, field::prot1_cancle, ed.prot1_cancleCheck.checked);
    set_field(b, field::prot2_cancle, ed.prot2_cancleCheck.checked);
    set_field(b, field::prot_pwm_err, low_ones(ed.prot_pwm_errBox.index) & 0xFFu);

    long long n, l, u;
    if (G) {
        float d = Single(Num(ed, ed.DBEdit, 3.0L));
        if (d > 6.5f) d = 6.5f;
        // Below 0.2 us the code passes 63; 63 is the narrowest band the
        // field holds, where cutting to 6 bits would give the widest.
        set_saturated(b, field::dead_band, RNE((6.5L - d) * 63.0L * k10_63));
        const int bt = Int(ed.BTEdit, 500);
        set_saturated(b, field::boost, RNE((8.0L * bt - 200.0L) * k0_02));
        const int p = uncontrolled_position(ed, 250);
        set_saturated(b, field::uncontrolled_pos, 2 * RNE(p * 10.0L * 0.125L));
        sync_uncontrolled_time(ed, 1.0L);
        set_saturated(b, field::uncontrolled_time, RNE(Num(ed, ed.uncontimeEdit, 1.0L) * 1000.0L * k0_02));
        n = 2LL * Int(ed.NeuEdit, 750);
        l = 2LL * Int(ed.SRLEdit, 500);
        u = 2LL * Int(ed.SRUEdit, 1000);
    } else {
        float d = Single(Num(ed, ed.DBEdit, 6.0L));
        if (d > 13.0f) d = 13.0f;
        set_saturated(b, field::dead_band, RNE((13.0L - d) * 63.0L * k5_63));
        const int bt = Int(ed.BTEdit, 1000);
        set_saturated(b, field::boost, RNE((8.0L * bt - 400.0L) * k0_01));
        const int p = uncontrolled_position(ed, 500);
        set_saturated(b, field::uncontrolled_pos, RNE(p * 10.0L * 0.125L));
        sync_uncontrolled_time(ed, 2.0L);
        set_saturated(b, field::uncontrolled_time, RNE(Num(ed, ed.uncontimeEdit, 2.0L) * 10.0L * 1.0L));
        n = Int(ed.NeuEdit, 1500);
        l = Int(ed.SRLEdit, 1000);
        u = Int(ed.SRUEdit, 2000);
    }
    if (l > n) l = n;
    if (u < n) u = n;
    set_saturated(b, field::pulse_lower, RNE(l * 10.0L * 0.125L));
    set_saturated(b, field::pulse_upper, RNE(u * 10.0L * 0.125L));
    set_saturated(b, field::neutral, 5 * n - 4044);

    set_field(b, field::k20_sel, ed.k20_selCheck.checked);
    set_field(b, field::spd_sel, ed.spd_selCheck.checked);
    set_field(b, field::Soft_Start, ed.Soft_StartCheck.checked);
    set_saturated(b, field::spd, 10LL * query(ed.spdUpDown));
}

void DecodeBlock(Editor& ed, const ConfigBlock& b) {
    const char sep = ed.decimal_separator;
    static constexpr int kinds[4] = {0, 1, 2, 2};
    const int k = kinds[get_field(b, field::servo_kind) & 3];
    if ((k & 1) != (ed.ServoKind & 1)) {
        ed.ServoKind = k;
        ScaleRanges(ed, k);
    }
    const bool gyro = (k & 1) == 1;
    set_checked(ed.ServoSel, !gyro);
    set_checked(ed.GyroSel, gyro);

    const int stretch = int(get_field(b, field::stretch));
    ed.STBox.index = stretch < int(ed.STBox.items.size()) ? stretch : -1;
    set_text(ed.MDEdit, int_text(RNE(get_field(b, field::max_duty_2) * 100.0L * k1_255)));
    ed.unconenCheck.checked = get_field(b, field::allow_uncontrolled);
    ed.eedirCheck.checked = get_field(b, field::reversion);
    set_text(ed.poslEdit, int_text(get_field(b, field::left_angle)));
    set_text(ed.poshEdit, int_text(get_field(b, field::right_angle)));

    const int c1 = int(get_field(b, field::prot1_time));
    set_text(ed.prot1_timeEdit, general_text(c1 * k0_1, sep));
    set_position(ed.prot1_timeUpDown, c1);
    const int c2 = int(get_field(b, field::prot2_time));
    set_text(ed.prot2_timeEdit, general_text(c2 * k0_1, sep));
    set_position(ed.prot2_timeUpDown, c2);

    set_text(ed.prot1_pwmEdit, int_text(RNE(get_field(b, field::prot1_pwm) * 97.0L * k1_255)));
    set_position(ed.prot1_pwmUpDown, Int(ed.prot1_pwmEdit, 0));
    set_text(ed.prot2_pwmEdit, int_text(RNE(get_field(b, field::prot2_pwm) * 97.0L * k1_255)));
    set_position(ed.prot2_pwmUpDown, Int(ed.prot2_pwmEdit, 0));

    const int pot = set_low_bits_count(get_field(b, field::prot_pot_err), 13);
    ed.prot_pot_errBox.index = pot == 13 ? 0 : pot;

    set_text(ed.pot_sam_timesEdit, int_text(get_field(b, field::pot_sam_times)));
    set_position(ed.pot_sam_timesUpDown, Int(ed.pot_sam_timesEdit, 0));

    ed.prot1enCheck.checked = get_field(b, field::prot1en);
    ed.prot2enCheck.checked = get_field(b, field::prot2en);
    ed.prot1_cancleCheck.checked = get_field(b, field::prot1_cancle);
    ed.prot2_cancleCheck.checked = get_field(b, field::prot2_cancle);
    ed.prot_pwm_errBox.index = set_low_bits_count(get_field(b, field::prot_pwm_err), 8);

    const long long db = get_field(b, field::dead_band);
    const long long bt = get_field(b, field::boost);
    const long long pos = get_field(b, field::uncontrolled_pos);
    const long long ut = get_field(b, field::uncontrolled_time);
    const long long pl = get_field(b, field::pulse_lower);
    const long long pu = get_field(b, field::pulse_upper);
    const long long neu = get_field(b, field::neutral);
    if (gyro) {
        set_text(ed.DBEdit, general_text(RoundTo1(6.5L - db * k6_3 * k1_63), sep));
        set_text(ed.BTEdit, int_text(RNE(bt * 50.0L * 0.125L + 25.0L)));
        set_text(ed.unconposEdit, int_text(RNE(pos * 8.0L * k0_05)));
        set_position(ed.unconposUpDown, Int(ed.unconposEdit, 250));
        set_text(ed.Edit2, int_text(RNE(ut * 50.0L * 10.0L * k0_001)));
        set_position(ed.uncontimeUpDown, Int(ed.Edit2, 10));
        set_text(ed.SRLEdit, int_text(RNE(pl * 8.0L * k0_05)));
        set_text(ed.SRUEdit, int_text(RNE(pu * 8.0L * k0_05)));
        set_text(ed.NeuEdit, int_text((neu - 3456) / 10 + 750));
    } else {
        set_text(ed.DBEdit, general_text(RoundTo1(13.0L - db * k12_6 * k1_63), sep));
        set_text(ed.BTEdit, int_text(RNE(bt * 100.0L * 0.125L + 50.0L)));
        set_text(ed.unconposEdit, int_text(RNE(pos * 8.0L * k0_1)));
        set_position(ed.unconposUpDown, Int(ed.unconposEdit, 500));
        set_text(ed.Edit2, int_text(RNE(ut * 100.0L * 10.0L * k0_001)));
        set_position(ed.uncontimeUpDown, Int(ed.Edit2, 20));
        set_text(ed.SRLEdit, int_text(RNE(pl * 8.0L * k0_1)));
        set_text(ed.SRUEdit, int_text(RNE(pu * 8.0L * k0_1)));
        set_text(ed.NeuEdit, int_text((neu - 3456) / 5 + 1500));
    }
    ed.RSTBox.index = int(get_field(b, field::lock));
    ed.k20_selCheck.checked = get_field(b, field::k20_sel);
    ed.spd_selCheck.checked = get_field(b, field::spd_sel);
    ed.Soft_StartCheck.checked = get_field(b, field::Soft_Start);
    set_position(ed.spdUpDown, int(get_field(b, field::spd) / 10));
}

}  // namespace kelvo
