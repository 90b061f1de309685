#include "editor/codec.h"

#include <algorithm>

#include "editor/commit.h"
#include "editor/editor.h"
#include "editor/fields.h"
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

int whole_or(const Edit& e, int fallback) { return int_or(e.text, fallback); }

long double number_or(const Editor& ed, const Edit& e, long double fallback) {
    return num_or(e.text, fallback, ed.decimal_separator);
}

float single(long double v) { return float(v); }

long long round_even(long double x) { return to_integer(rne(x)); }

// To sync an edit to a spinner: put the edit back to the spinner's position
// when the two disagree.
void sync(Edit& e, Spinner& s, int fallback) {
    if (whole_or(e, fallback) != query(s)) set_text(e, int_text(query(s)));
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

// What the servo kind changes. The gyro servo shows the dead band, boost,
// pulse limits, neutral and uncontrolled position at half the ordinary
// values and counts the uncontrolled time in half the ordinary step; both
// kinds share the block's fields.
struct KindScale {
    // dead_band counts down from the widest band, code 0.
    long double dead_band_default;      // us, for a text that is no number
    long double dead_band_widest;       // us at code 0
    long double dead_band_code_factor;  // codes per us, divided by 63
    long double dead_band_step;         // us per code, times 63
    // boost: one code per step above the smallest boost.
    int boost_default;
    long double boost_encode_offset;  // 8 times the smallest boost, us
    long double boost_encode_factor;  // one over 8 times the step
    long double boost_decode_scale;   // 8 times the step, us
    long double boost_decode_offset;  // the smallest boost, us
    // pulse_lower, pulse_upper, neutral and uncontrolled_pos share one code
    // scale: the gyro's microseconds are doubled to reach it.
    long long pulse_multiple;
    long double pulse_decode_factor;  // code * 8 * this gives us
    int neutral_default, pulse_lower_default, pulse_upper_default;
    long long neutral_divisor;     // neutral codes per us
    long long neutral_centre;      // us at neutral code 3456
    int uncontrolled_pos_default;  // also when read back after a decode
    // uncontrolled_time: the tenths edit holds tenths of a second.
    long double uncontrolled_time_default;       // s
    long double uncontrolled_time_encode_scale;  // times the factor: codes per s
    long double uncontrolled_time_encode_factor;
    long double uncontrolled_time_decode_scale;  // ms per code
    int uncontrolled_time_tenths_default;        // tenths, read back after a decode
};

namespace scale {
constexpr KindScale ordinary{
    .dead_band_default = 6.0L,
    .dead_band_widest = 13.0L,
    .dead_band_code_factor = k5_63,
    .dead_band_step = k12_6,
    .boost_default = 1000,
    .boost_encode_offset = 400.0L,
    .boost_encode_factor = k0_01,
    .boost_decode_scale = 100.0L,
    .boost_decode_offset = 50.0L,
    .pulse_multiple = 1,
    .pulse_decode_factor = k0_1,
    .neutral_default = 1500,
    .pulse_lower_default = 1000,
    .pulse_upper_default = 2000,
    .neutral_divisor = 5,
    .neutral_centre = 1500,
    .uncontrolled_pos_default = 500,
    .uncontrolled_time_default = 2.0L,
    .uncontrolled_time_encode_scale = 10.0L,
    .uncontrolled_time_encode_factor = 1.0L,
    .uncontrolled_time_decode_scale = 100.0L,
    .uncontrolled_time_tenths_default = 20,
};
constexpr KindScale gyro{
    .dead_band_default = 3.0L,
    .dead_band_widest = 6.5L,
    .dead_band_code_factor = k10_63,
    .dead_band_step = k6_3,
    .boost_default = 500,
    .boost_encode_offset = 200.0L,
    .boost_encode_factor = k0_02,
    .boost_decode_scale = 50.0L,
    .boost_decode_offset = 25.0L,
    .pulse_multiple = 2,
    .pulse_decode_factor = k0_05,
    .neutral_default = 750,
    .pulse_lower_default = 500,
    .pulse_upper_default = 1000,
    .neutral_divisor = 10,
    .neutral_centre = 750,
    .uncontrolled_pos_default = 250,
    .uncontrolled_time_default = 1.0L,
    .uncontrolled_time_encode_scale = 1000.0L,
    .uncontrolled_time_encode_factor = k0_02,
    .uncontrolled_time_decode_scale = 50.0L,
    .uncontrolled_time_tenths_default = 10,
};
}  // namespace scale

// Each field's encode and decode, side by side. EncodeBlock and DecodeBlock
// call them in the order the change handlers rely on.

// max_duty_1 and max_duty_2 hold the same percent; the decoder reads
// max_duty_2. The edit has been synced to its spinner before. Codes 252 to
// 255 read as 99 or 100 %, above the field's range: the field is held at
// its top, 98, with its spinner there, as a decoded spd or uncontrolled
// time is; so what the field shows is what the next encode stores, never
// the spinner's position from an earlier block.
void encode_max_duty(Editor& ed, ConfigBlock& b) {
    set_field(b, field::max_duty_1, uint32_t(round_even(whole_or(ed.max_duty, 82) * 255.0L * k0_01)));
    set_field(b, field::max_duty_2, uint32_t(round_even(whole_or(ed.max_duty, 82) * 255.0L * k0_01)));
}
void decode_max_duty(Editor& ed, const ConfigBlock& b) {
    set_text(ed.max_duty, int_text(round_even(get_field(b, field::max_duty_2) * 100.0L * k1_255)));
    set_position(ed.max_duty_spinner, whole_or(ed.max_duty, 82));
}

// left_angle and right_angle: stored as is, held inside the spinner's range.
uint8_t encode_angle(Edit& edit, Spinner& spinner) {
    sync(edit, spinner, 128);
    int v = whole_or(edit, 128) & 0xFF;
    if (v < spinner.min)
        v = spinner.min;
    else if (v > spinner.max)
        v = spinner.max;
    return uint8_t(v);
}
void decode_angle(Edit& edit, uint32_t code) { set_text(edit, int_text(code)); }

// prot1_time and prot2_time, in tenths of a second: limited to 0..100 s,
// the tenths edit synced, then encoded from the visible edit read again.
uint32_t encode_prot_time(Editor& ed, Edit& visible, Spinner& spinner, Edit& tenths) {
    float v = single(number_or(ed, visible, 0));
    if (v < 0) {
        v = 0;
        set_position(spinner, 0);
    } else if (v > 100) {
        v = 100;
        set_position(spinner, 1000);
    }
    if (round_even(v * 10.0L) != query(spinner)) set_text(tenths, int_text(query(spinner)));
    long double w = number_or(ed, visible, 0);
    if (w < 0) w = 0;
    if (w > 100) w = 100;
    return uint32_t(round_even(w * 10.0L));
}
void decode_prot_time(Editor& ed, Edit& visible, Spinner& spinner, uint32_t code) {
    const int c = int(code);
    set_text(visible, general_text(c * k0_1, ed.decimal_separator));
    set_position(spinner, c);
}

// prot1_pwm and prot2_pwm: 0..97 percent over the whole byte.
uint8_t encode_prot_pwm(Editor& ed, Edit& edit, Spinner& spinner) {
    float v = single(number_or(ed, edit, 0));
    if (v < 0) {
        v = 0;
        set_position(spinner, 0);
    } else if (v > 97) {
        v = 97;
        set_position(spinner, 97);
    }
    if (round_even(v) != query(spinner)) set_text(edit, int_text(query(spinner)));
    long double w = number_or(ed, edit, 0);
    if (w < 0) w = 0;
    if (w > 97) w = 97;
    return uint8_t(round_even(w * 255.0L * k1_97));
}
void decode_prot_pwm(Edit& edit, Spinner& spinner, uint32_t code) {
    set_text(edit, int_text(round_even(code * 97.0L * k1_255)));
    set_position(spinner, whole_or(edit, 0));
}

// pot_sam_times: stored as is, limited to 0..255.
void encode_pot_sam_times(Editor& ed, ConfigBlock& b) {
    float v = single(number_or(ed, ed.pot_sam_times, 0));
    if (v < 0) {
        v = 0;
        set_position(ed.pot_sam_times_spinner, 0);
    } else if (v > 255) {
        v = 255;
        set_position(ed.pot_sam_times_spinner, 255);
    }
    if (round_even(v) != query(ed.pot_sam_times_spinner))
        set_text(ed.pot_sam_times, int_text(query(ed.pot_sam_times_spinner)));
    set_field(b, field::pot_sam_times, uint32_t(round_even(number_or(ed, ed.pot_sam_times, 0)) & 0xFF));
}
void decode_pot_sam_times(Editor& ed, const ConfigBlock& b) {
    set_text(ed.pot_sam_times, int_text(get_field(b, field::pot_sam_times)));
    set_position(ed.pot_sam_times_spinner, whole_or(ed.pot_sam_times, 0));
}

// dead_band: code 0 is the widest band, each code one step narrower. Only
// the widest end is limited.
void encode_dead_band(Editor& ed, const KindScale& k, ConfigBlock& b) {
    float d = single(number_or(ed, ed.dead_band, k.dead_band_default));
    if (d > k.dead_band_widest) d = float(k.dead_band_widest);
    // Below the narrowest band (0.4 us ordinary, 0.2 us gyro) the code
    // passes 63; 63 is the narrowest band the field holds, where cutting to
    // 6 bits would give the widest.
    set_saturated(b, field::dead_band,
                  round_even((k.dead_band_widest - d) * 63.0L * k.dead_band_code_factor));
}
void decode_dead_band(Editor& ed, const KindScale& k, const ConfigBlock& b) {
    const long long db = get_field(b, field::dead_band);
    set_text(ed.dead_band, general_text(round_to_tenth(k.dead_band_widest - db * k.dead_band_step * k1_63),
                                        ed.decimal_separator));
}

// boost: 12.5 us (ordinary) or 6.25 us (gyro) per code above 50 or 25 us.
long long boost_code(const KindScale& k, long long us) {
    return round_even((8.0L * us - k.boost_encode_offset) * k.boost_encode_factor);
}
long long boost_us(const KindScale& k, long long code) {
    return round_even(code * k.boost_decode_scale * 0.125L + k.boost_decode_offset);
}
void encode_boost(Editor& ed, const KindScale& k, ConfigBlock& b) {
    set_saturated(b, field::boost, boost_code(k, whole_or(ed.boost, k.boost_default)));
}
void decode_boost(Editor& ed, const KindScale& k, const ConfigBlock& b) {
    set_text(ed.boost, int_text(boost_us(k, get_field(b, field::boost))));
}

// uncontrolled_pos: synced to its spinner and held inside its range. The
// gyro doubles the rounded code, not the microseconds, so its codes are
// always even.
void encode_uncontrolled_pos(Editor& ed, const KindScale& k, ConfigBlock& b) {
    const int fallback = k.uncontrolled_pos_default;
    const int a = whole_or(ed.uncontrolled_pos, fallback);
    if (a != query(ed.uncontrolled_pos_spinner))
        set_text(ed.uncontrolled_pos, int_text(query(ed.uncontrolled_pos_spinner)));
    if (a < ed.uncontrolled_pos_spinner.min)
        set_text(ed.uncontrolled_pos, int_text(ed.uncontrolled_pos_spinner.min));
    else if (a > ed.uncontrolled_pos_spinner.max)
        set_text(ed.uncontrolled_pos, int_text(ed.uncontrolled_pos_spinner.max));
    const int p = whole_or(ed.uncontrolled_pos, fallback);
    set_saturated(b, field::uncontrolled_pos, k.pulse_multiple * round_even(p * 10.0L * 0.125L));
}
void decode_uncontrolled_pos(Editor& ed, const KindScale& k, const ConfigBlock& b) {
    const long long pos = get_field(b, field::uncontrolled_pos);
    set_text(ed.uncontrolled_pos, int_text(round_even(pos * 8.0L * k.pulse_decode_factor)));
    set_position(ed.uncontrolled_pos_spinner, whole_or(ed.uncontrolled_pos, k.uncontrolled_pos_default));
}

// uncontrolled_time: 0.1 s (ordinary) or 0.05 s (gyro) per code. The
// encoder first puts the tenths edit back to its spinner; the decoder writes
// the tenths to the tenths edit, whose change handler writes the seconds.
void encode_uncontrolled_time(Editor& ed, const KindScale& k, ConfigBlock& b) {
    const float t = single(number_or(ed, ed.uncontrolled_time, k.uncontrolled_time_default));
    if (round_even(t * 10.0L) != query(ed.uncontrolled_time_spinner))
        set_text(ed.uncontrolled_time_tenths, int_text(query(ed.uncontrolled_time_spinner)));
    set_saturated(b, field::uncontrolled_time,
                  round_even(number_or(ed, ed.uncontrolled_time, k.uncontrolled_time_default) *
                             k.uncontrolled_time_encode_scale * k.uncontrolled_time_encode_factor));
}
void decode_uncontrolled_time(Editor& ed, const KindScale& k, const ConfigBlock& b) {
    const long long ut = get_field(b, field::uncontrolled_time);
    set_text(ed.uncontrolled_time_tenths,
             int_text(round_even(ut * k.uncontrolled_time_decode_scale * 10.0L * k0_001)));
    set_position(ed.uncontrolled_time_spinner,
                 whole_or(ed.uncontrolled_time_tenths, k.uncontrolled_time_tenths_default));
}

// pulse_lower, pulse_upper and neutral: the limits are encoded from the
// neutral value where they lie on its wrong side.
void encode_pulses(Editor& ed, const KindScale& k, ConfigBlock& b) {
    const long long n = k.pulse_multiple * whole_or(ed.neutral, k.neutral_default);
    long long l = k.pulse_multiple * whole_or(ed.pulse_lower, k.pulse_lower_default);
    long long u = k.pulse_multiple * whole_or(ed.pulse_upper, k.pulse_upper_default);
    if (l > n) l = n;
    if (u < n) u = n;
    set_saturated(b, field::pulse_lower, round_even(l * 10.0L * 0.125L));
    set_saturated(b, field::pulse_upper, round_even(u * 10.0L * 0.125L));
    set_saturated(b, field::neutral, 5 * n - 4044);
}
void decode_pulses(Editor& ed, const KindScale& k, const ConfigBlock& b) {
    const long long pl = get_field(b, field::pulse_lower);
    const long long pu = get_field(b, field::pulse_upper);
    const long long neu = get_field(b, field::neutral);
    set_text(ed.pulse_lower, int_text(round_even(pl * 8.0L * k.pulse_decode_factor)));
    set_text(ed.pulse_upper, int_text(round_even(pu * 8.0L * k.pulse_decode_factor)));
    set_text(ed.neutral, int_text((neu - 3456) / k.neutral_divisor + k.neutral_centre));
}

}  // namespace

void EncodeBlock(Editor& ed, ConfigBlock& b) {
    b.fill(0);
    sync(ed.max_duty, ed.max_duty_spinner, 82);
    const bool gyro = ed.gyro_button.checked;
    const KindScale& k = gyro ? scale::gyro : scale::ordinary;
    set_field(b, field::servo_kind, gyro ? 1 : 0);
    set_field(b, field::stretch, uint32_t(ed.stretch.index));
    set_field(b, field::lock, uint32_t(ed.lock.index) & 1u);
    encode_max_duty(ed, b);
    set_field(b, field::fixed_flags, 0x04);
    set_field(b, field::allow_uncontrolled, ed.allow_uncontrolled.checked);
    set_field(b, field::reversion, ed.reversion.checked);
    set_field(b, field::left_angle, encode_angle(ed.left_angle, ed.left_angle_spinner));
    set_field(b, field::right_angle, encode_angle(ed.right_angle, ed.right_angle_spinner));
    set_field(b, field::prot1_time,
              encode_prot_time(ed, ed.prot1_time, ed.prot1_time_spinner, ed.prot1_time_tenths));
    set_field(b, field::prot2_time,
              encode_prot_time(ed, ed.prot2_time, ed.prot2_time_spinner, ed.prot2_time_tenths));
    set_field(b, field::prot1_pwm, encode_prot_pwm(ed, ed.prot1_pwm, ed.prot1_pwm_spinner));
    set_field(b, field::prot2_pwm, encode_prot_pwm(ed, ed.prot2_pwm, ed.prot2_pwm_spinner));
    encode_pot_sam_times(ed, b);
    set_field(b, field::prot_pot_err, low_ones(ed.prot_pot_err.index));
    set_field(b, field::prot1en, ed.prot1_enabled.checked);
    set_field(b, field::prot2en, ed.prot2_enabled.checked);
    set_field(b, field::prot1_cancle, ed.prot1_cancel.checked);
    set_field(b, field::prot2_cancle, ed.prot2_cancel.checked);
    set_field(b, field::prot_pwm_err, low_ones(ed.prot_pwm_err.index) & 0xFFu);
    encode_dead_band(ed, k, b);
    encode_boost(ed, k, b);
    encode_uncontrolled_pos(ed, k, b);
    encode_uncontrolled_time(ed, k, b);
    encode_pulses(ed, k, b);
    set_field(b, field::k20_sel, ed.k20_sel.checked);
    set_field(b, field::spd_sel, ed.spd_sel.checked);
    set_field(b, field::Soft_Start, ed.soft_start.checked);
    set_saturated(b, field::spd, 10LL * query(ed.spd_spinner));
}

bool boost_held_exactly(const Editor& ed, long long us) {
    const KindScale& k = ed.gyro_button.checked ? scale::gyro : scale::ordinary;
    const long long code = boost_code(k, us);
    const long long top = (1LL << field::boost.width()) - 1;
    return code >= 0 && code <= top && boost_us(k, code) == us;
}

void DecodeBlock(Editor& ed, const ConfigBlock& b) {
    // Code 1 is the gyro; 0, 2 and 3 are ordinary servos.
    const bool gyro = (get_field(b, field::servo_kind) & 3) == 1;
    const RangesInForce kind = gyro ? RangesInForce::Gyro : RangesInForce::Ordinary;
    // The block's values replace the editor's: a kind switch from here on
    // converts them, not what an earlier switch converted.
    ed.last_switch.clear();
    if (kind != ed.ranges_in_force) {
        ed.ranges_in_force = kind;
        rescale_ranges(ed, kind);
    }
    const KindScale& k = gyro ? scale::gyro : scale::ordinary;
    set_checked(ed.ordinary_button, !gyro);
    set_checked(ed.gyro_button, gyro);

    const int stretch_code = int(get_field(b, field::stretch));
    ed.stretch.index = stretch_code < int(ed.stretch.items.size()) ? stretch_code : -1;
    decode_max_duty(ed, b);
    ed.allow_uncontrolled.checked = get_field(b, field::allow_uncontrolled);
    ed.reversion.checked = get_field(b, field::reversion);
    decode_angle(ed.left_angle, get_field(b, field::left_angle));
    decode_angle(ed.right_angle, get_field(b, field::right_angle));
    decode_prot_time(ed, ed.prot1_time, ed.prot1_time_spinner, get_field(b, field::prot1_time));
    decode_prot_time(ed, ed.prot2_time, ed.prot2_time_spinner, get_field(b, field::prot2_time));
    decode_prot_pwm(ed.prot1_pwm, ed.prot1_pwm_spinner, get_field(b, field::prot1_pwm));
    decode_prot_pwm(ed.prot2_pwm, ed.prot2_pwm_spinner, get_field(b, field::prot2_pwm));
    const int pot = set_low_bits_count(get_field(b, field::prot_pot_err), 13);
    ed.prot_pot_err.index = pot == 13 ? 0 : pot;
    decode_pot_sam_times(ed, b);
    ed.prot1_enabled.checked = get_field(b, field::prot1en);
    ed.prot2_enabled.checked = get_field(b, field::prot2en);
    ed.prot1_cancel.checked = get_field(b, field::prot1_cancle);
    ed.prot2_cancel.checked = get_field(b, field::prot2_cancle);
    ed.prot_pwm_err.index = set_low_bits_count(get_field(b, field::prot_pwm_err), 8);
    decode_dead_band(ed, k, b);
    decode_boost(ed, k, b);
    decode_uncontrolled_pos(ed, k, b);
    decode_uncontrolled_time(ed, k, b);
    decode_pulses(ed, k, b);
    ed.lock.index = int(get_field(b, field::lock));
    ed.k20_sel.checked = get_field(b, field::k20_sel);
    ed.spd_sel.checked = get_field(b, field::spd_sel);
    ed.soft_start.checked = get_field(b, field::Soft_Start);
    set_position(ed.spd_spinner, int(get_field(b, field::spd) / 10));
    // Whether a spinner moved decides whether its handlers rewrote a text;
    // the seconds and microsecond fields are put in their normal form from
    // their spinners, so that the same block always shows the same texts.
    settle_tenths_fields(ed);
    // A protection time of 0 shows as a fresh editor shows it ("0", its
    // spinner at the minimum), so that it is saved as 0 again.
    if (get_field(b, field::prot1_time) == 0)
        set_text_detached(ed.prot1_time, general_text(0, ed.decimal_separator));
    if (get_field(b, field::prot2_time) == 0)
        set_text_detached(ed.prot2_time, general_text(0, ed.decimal_separator));
}

namespace {

// Whether a and b hold the same in every block field that stores a field
// the editor shows.
bool same_where_shown(const Editor& ed, const ConfigBlock& a, const ConfigBlock& b) {
    for (const FieldControl& f : field_controls()) {
        if (f.place.panel == PanelId::Extended && !ed.extended_panel_visible) continue;
        for (const FieldDef* stored : f.stored)
            if (stored != nullptr && get_field(a, *stored) != get_field(b, *stored)) return false;
    }
    return true;
}

}  // namespace

void decode_stored_block(Editor& ed, const ConfigBlock& stored) {
    ConfigBlock now{};
    EncodeBlock(ed, now);
    std::vector<SwitchedValue> record;
    const bool unchanged = same_where_shown(ed, now, stored);
    if (unchanged) record = ed.last_switch;
    DecodeBlock(ed, stored);
    // A field the decode gave another value than the switch left is
    // converted afresh by the next switch all the same (switch_servo_kind
    // looks at each field's value).
    if (unchanged) ed.last_switch = std::move(record);
}

}  // namespace kelvo
