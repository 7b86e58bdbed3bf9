// The extension module checkpicker._core: what the checkpicker package needs from the engine beyond
// the fixed boundary of _internal_r: the error generators of a picker's circuit, the post-selection
// rate that the logical error rate sampler computes, and the decoder's candidate checks and their
// products, committed, for the search strategies, with the rotations a circuit's Clifford skeleton
// leaves out kept from making them random.
#include <algorithm>
#include <memory>
#include <string>
#include <variant>

#include "checkpicker/checks/rotation_constraints.h"
#include "checkpicker/circuit/wire_queries.h"
#include "checkpicker/evaluation/check_coverage.h"
#include "checkpicker/evaluation/shot_sampler.h"
#include "checkpicker/noise/error_generators.h"
#include "checkpicker/pauli/check_operators.h"
#include "checkpicker/py/classes.h"
#include "checkpicker/py/method.h"
#include "checkpicker/py/wire_conversion.h"
#include "checkpicker/py/without_gil.h"
#include "checkpicker/util/errors.h"

namespace checkpicker::python {

// A result built by hand is handed over as it is.
template <>
struct ToPython<Owned> {
    static Owned convert(Owned object) { return object; }
};

namespace {

// A class of _internal_r, looked up in that module (imported on first use).
PyTypeObject *internal_class(const char *name) {
    Owned module = check(PyImport_ImportModule("_internal_r"));
    Owned type = check(PyObject_GetAttrString(module.get(), name));
    if (!PyType_Check(type.get())) {
        raise(PyExc_TypeError, "_internal_r exports a class that is not a type");
    }
    return reinterpret_cast<PyTypeObject *>(type.get());  // the module keeps its classes alive
}

// A value of one of _internal_r's classes, read in place under a shared borrow for the call. Both
// modules are built from one source tree, so they agree on the instance layout.
template <class T>
struct InternalValue {
    std::unique_ptr<SharedBorrow<T>> borrow;

    const T &value() const { return borrow->value(); }
};

}  // namespace

template <class T>
struct FromPython<InternalValue<T>> {
    static InternalValue<T> convert(PyObject *object) {
        if (!PyObject_TypeCheck(object, internal_class(PythonClass<T>::name))) {
            raise_wrong_type(PythonClass<T>::name, object);
        }
        return {std::make_unique<SharedBorrow<T>>(object)};
    }
};

namespace {

// The package reports what the engine refuses (a layering that matches no layer type, a rate the
// sampler cannot draw from) as a ValueError, since its callers' input caused it.
template <class Body>
auto engine_refusals_as_value_errors(const Body &body) {
    try {
        return body();
    } catch (const FatalError &error) {
        const std::string message = "the engine refused the input: " + error.message();
        Owned text = check(PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), "replace"));
        PyErr_SetObject(PyExc_ValueError, text.get());
        throw PythonErrorSet{};
    }
}

std::vector<UNoiseModel> internal_noise_models(const std::vector<InternalValue<NoiseModel>> &models) {
    std::vector<NoiseModel> copies;
    copies.reserve(models.size());
    for (const InternalValue<NoiseModel> &model : models) {
        copies.push_back(model.value());
    }
    return to_unoise_models(std::move(copies));
}

// A Pauli as (wire, letter code) pairs: an error generator's, or a check's.
using PauliEntries = std::vector<std::pair<Wire, uint8_t>>;

// The models with readout noise and without it. A state handed on is not read here: its qubits'
// final flips belong to whoever uses it next, and only the checks' ancillas keep their readout noise.
struct SplitReadout {
    std::vector<UNoiseModel> others;
    std::vector<double> readout_rates;
};

SplitReadout split_readout(std::vector<UNoiseModel> models) {
    SplitReadout split;
    for (UNoiseModel &model : models) {
        if (const Readout *readout = std::get_if<Readout>(&model.model)) {
            split.readout_rates.push_back(readout_rate(*readout));
        } else {
            split.others.push_back(std::move(model));
        }
    }
    return split;
}

// The noise the package scores a picker's circuit under: every model as the engine expands it, or,
// without data readout, readout errors on the checks' ancillas alone.
struct ScoredNoise {
    std::vector<UNoiseModel> models;
    // The readout rates applied to the ancillas alone (empty when the models carry readout).
    std::vector<double> ancilla_readout_rates;

    ScoredNoise(const std::vector<InternalValue<NoiseModel>> &noise_models, bool data_readout)
        : models(internal_noise_models(noise_models)) {
        if (!data_readout) {
            SplitReadout split = split_readout(std::move(models));
            models = std::move(split.others);
            ancilla_readout_rates = std::move(split.readout_rates);
        }
    }
};

PyObject *error_generators(PyObject *, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
    static const Signature signature{"error_generators", {"picker", "noise_models", "data_readout"}, 2};
    return static_method(
        signature, args, nargs, kwnames,
        [](InternalValue<CheckPicker> picker, std::vector<InternalValue<NoiseModel>> noise_models,
           std::optional<bool> data_readout) {
            const CheckPicker &value = picker.value();
            const ScoredNoise noise(noise_models, data_readout.value_or(true));
            const Coverage coverage(value.circuit, noise.models);
            std::vector<std::pair<PauliEntries, double>> generators;
            const std::vector<ErrorGenerator> expanded = engine_refusals_as_value_errors(
                [&] { return without_gil([&] { return coverage.get_generator_errors(); }); });
            for (const ErrorGenerator &generator : expanded) {
                PauliEntries entries(generator.pauli.begin(), generator.pauli.end());
                generators.emplace_back(std::move(entries), generator.rate);
            }
            for (double rate : noise.ancilla_readout_rates) {
                for (uint64_t ancilla : value.check_qubits) {
                    generators.push_back({PauliEntries{{get_last_wire(value.circuit, ancilla), 1}}, rate});
                }
            }
            return generators;
        });
}

// The flip masks with one more generator per ancilla and rate: an X on the ancilla's last wire, which
// flips its own check (check i is the i-th ancilla's) and nothing else.
FlipMasks with_ancilla_readout(const FlipMasks &masks, const std::vector<double> &rates, size_t ancillas) {
    FlipMasks result(masks.size() + rates.size() * ancillas, masks.check_words(), masks.logical_words(), false);
    for (size_t g = 0; g < masks.size(); ++g) {
        result.set(g, masks.rate(g), masks.check_flips(g).data(), nullptr, masks.logical_flips(g).data());
    }
    std::vector<uint64_t> check_flips(masks.check_words());
    const std::vector<uint64_t> no_logical_flip(masks.logical_words());
    size_t next = masks.size();
    for (double rate : rates) {
        for (size_t check = 0; check < ancillas; ++check) {
            std::fill(check_flips.begin(), check_flips.end(), 0);
            check_flips[check / 64] = uint64_t{1} << (check % 64);
            result.set(next++, rate, check_flips.data(), nullptr, no_logical_flip.data());
        }
    }
    return result;
}

// The flip masks of `checks` with their logical observables replaced by the check flips of
// `observables`, formed on the same circuit and noise (so generator g is the same error in both).
FlipMasks with_logical_flips(const FlipMasks &checks, const FlipMasks &observables) {
    FlipMasks result(checks.size(), checks.check_words(), observables.check_words(), false);
    for (size_t g = 0; g < checks.size(); ++g) {
        result.set(g, checks.rate(g), checks.check_flips(g).data(), nullptr, observables.check_flips(g).data());
    }
    return result;
}

// Z parities of final outcomes as check operators: each read on its first qubit with the others
// as virtual Zs. Every qubit must be one of `measured` when given.
void add_parities(Coverage &coverage, const std::vector<QubitList> &parities, const QubitList *measured) {
    QubitList firsts;
    QubitLists rests;
    for (const QubitList &parity : parities) {
        if (parity.empty()) {
            raise(PyExc_ValueError, "a parity must name at least one measured qubit");
        }
        for (uint64_t qubit : parity) {
            if (measured && std::find(measured->begin(), measured->end(), qubit) == measured->end()) {
                raise(PyExc_ValueError, "an observable's parity names a qubit that is not measured");
            }
        }
        firsts.push_back(parity.front());
        rests.emplace_back(parity.begin() + 1, parity.end());
    }
    engine_refusals_as_value_errors([&] { coverage.set_check_cumulants(firsts, rests); });
}

PyObject *sample_post_selection(PyObject *, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
    static const Signature signature{
        "sample_post_selection",
        {"picker", "noise_models", "nshots", "seed", "data_readout", "parities", "observables"},
        3};
    return static_method(
        signature, args, nargs, kwnames,
        [](InternalValue<CheckPicker> picker, std::vector<InternalValue<NoiseModel>> noise_models, uint64_t nshots,
           std::optional<uint64_t> seed, std::optional<bool> data_readout,
           std::optional<std::vector<QubitList>> parities, std::optional<std::vector<QubitList>> observables) {
            const CheckPicker &value = picker.value();
            const ScoredNoise noise(noise_models, data_readout.value_or(true));
            Coverage coverage(value.circuit, noise.models);
            coverage.set_check_cumulants(value.check_qubits, value.virtual_zs);
            if (parities) {
                add_parities(coverage, *parities, nullptr);
            }
            coverage.set_logical_cumulants(value.stabilizer_group.rows, value.measured_qubits);
            // The observables' flips come from a coverage of their own whose checks they are.
            std::optional<Coverage> observable_coverage;
            if (observables) {
                add_parities(observable_coverage.emplace(value.circuit, noise.models), *observables,
                             &value.measured_qubits);
            }
            const PostSelectionCounts counts = engine_refusals_as_value_errors([&] {
                return without_gil([&] {
                    if (noise.ancilla_readout_rates.empty() && !observable_coverage) {
                        return coverage.sample_counts(nshots, seed);
                    }
                    FlipMasks masks = coverage.flip_masks();
                    if (observable_coverage) {
                        masks = with_logical_flips(masks, observable_coverage->flip_masks());
                    }
                    if (!noise.ancilla_readout_rates.empty()) {
                        masks = with_ancilla_readout(masks, noise.ancilla_readout_rates, value.check_qubits.size());
                    }
                    return checkpicker::sample_post_selection(masks, nshots, seed);
                });
            });
            return std::tuple(counts.shots, counts.accepted, counts.logical_errors);
        });
}

// Which of the noise models are readout noise: a state handed on is scored without them where only
// the engine's metric sees the noise (an ancilla's readout flips its check alone, which gamma never
// counts).
PyObject *is_readout(PyObject *, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
    static const Signature signature{"is_readout", {"noise_models"}};
    return static_method(signature, args, nargs, kwnames, [](std::vector<InternalValue<NoiseModel>> noise_models) {
        std::vector<bool> readout;
        for (const InternalValue<NoiseModel> &model : noise_models) {
            readout.push_back(std::holds_alternative<Readout>(model.value()));
        }
        return readout;
    });
}

// A new object of _internal_r's class holding `value` (same layout: see InternalValue).
template <class T>
Owned make_internal_instance(T value) {
    PyTypeObject *type = internal_class(PythonClass<T>::name);
    Owned object = check(type->tp_alloc(type, 0));
    Instance<T> *instance = as_instance<T>(object.get());
    instance->borrows = 0;
    new (instance->storage) T(std::move(value));
    return object;
}

// A check committed with the evaluation data's ancilla, and its energy.
std::pair<CheckPicker, double> scored_commit(const CheckPicker &picker, const SparsePauli &check) {
    const CheckEvaluator &scorer = require(picker.evaluator, "evaluation data (set_evaluation_data)");
    std::vector<uint64_t> vzs = picker.measured_qubits.empty() ? std::vector<uint64_t>{} : scorer.compute_vzs(check);
    const double energy = scorer.evaluate(check, vzs).value;
    return {picker.commit_check(check, std::move(vzs)), energy};
}

struct ScoredCandidate {
    CheckPicker committed;
    double energy;
    PauliEntries check;
};

// Every candidate of the decoder (the picker's own or one narrowed from it) with its energy, committed.
std::vector<ScoredCandidate> scored_candidates(const CheckPicker &picker, const CheckDecoder &decoder) {
    std::vector<ScoredCandidate> scored;
    for (const SparsePauli &candidate : decoder.find_checks()) {
        auto [committed, energy] = scored_commit(picker, candidate);
        scored.push_back({std::move(committed), energy, PauliEntries(candidate.begin(), candidate.end())});
    }
    return scored;
}

// Rotations as the caller gives them: (before_gate, axis), the axis as (qubit, letter code) pairs.
using RotationEntries = std::vector<std::pair<uint64_t, std::vector<std::pair<uint64_t, uint8_t>>>>;

[[noreturn]] void raise_bad_rotation(size_t index, const std::string &problem) {
    const std::string message = "rotation " + std::to_string(index) + " " + problem;
    raise(PyExc_ValueError, message.c_str());
}

// The rotations on the picker's circuit, each checked: a point on the circuit, and an axis of valid
// letters on distinct qubits of the circuit.
std::vector<PauliRotation> checked_rotations(const CliffordCircuit &circuit, const RotationEntries &entries) {
    std::vector<PauliRotation> rotations;
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto &[before_gate, axis] = entries[i];
        if (before_gate > circuit.gates.size()) {
            raise_bad_rotation(i, "acts before gate " + std::to_string(before_gate) + ", past the " +
                                      std::to_string(circuit.gates.size()) + " gates of the picker's circuit");
        }
        if (axis.empty()) {
            raise_bad_rotation(i, "has an empty axis");
        }
        for (size_t k = 0; k < axis.size(); ++k) {
            const auto [qubit, letter] = axis[k];
            if (qubit >= circuit.nqubits) {
                raise_bad_rotation(i, "names qubit " + std::to_string(qubit) + " of a circuit of " +
                                          std::to_string(circuit.nqubits) + " qubits");
            }
            if (letter < 1 || letter > 3) {
                raise_bad_rotation(
                    i, "has letter code " + std::to_string(letter) + " in its axis, not 1 (X), 2 (Y) or 3 (Z)");
            }
            for (size_t earlier = 0; earlier < k; ++earlier) {
                if (axis[earlier].first == qubit) {
                    raise_bad_rotation(i, "names qubit " + std::to_string(qubit) + " twice in its axis");
                }
            }
        }
        rotations.push_back({before_gate, axis});
    }
    return rotations;
}

// Every candidate of the picker's decoder, scored and committed, in the decoder's order: what the
// search compares before it keeps the best. With rotations, the decoder is narrowed to the candidates
// they leave deterministic.
PyObject *candidate_checks(PyObject *, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
    static const Signature signature{"candidate_checks", {"picker", "rotations"}, 1};
    return static_method(
        signature, args, nargs, kwnames,
        [](InternalValue<CheckPicker> picker, std::optional<RotationEntries> rotations) {
            const CheckPicker &value = picker.value();
            std::optional<std::vector<PauliRotation>> checked;
            if (rotations) {
                checked = checked_rotations(value.circuit, *rotations);
            }
            std::vector<ScoredCandidate> committed = engine_refusals_as_value_errors([&] {
                return without_gil([&] {
                    const CheckDecoder &decoder = require(value.decoder, "support (set_support)");
                    if (!checked) {
                        return scored_candidates(value, decoder);
                    }
                    const PassingLabels passing = passing_labels(value.measured_qubits);
                    return scored_candidates(value, rotation_safe_decoder(value.circuit, decoder, *checked, passing));
                });
            });
            Owned list = check(PyList_New(static_cast<Py_ssize_t>(committed.size())));
            for (size_t i = 0; i < committed.size(); ++i) {
                Owned triple = check(PyTuple_New(3));
                PyTuple_SET_ITEM(triple.get(), 0, make_internal_instance(std::move(committed[i].committed)).release());
                PyTuple_SET_ITEM(triple.get(), 1, to_python(committed[i].energy).release());
                PyTuple_SET_ITEM(triple.get(), 2, to_python(committed[i].check).release());
                PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), triple.release());
            }
            return list;
        });
}

// The product of checks given as entries, each entry checked to be a letter on a wire of the circuit.
SparsePauli product_on_circuit(const CliffordCircuit &circuit, const std::vector<PauliEntries> &checks) {
    SparsePauli product;
    for (const PauliEntries &entries : checks) {
        for (const auto &[wire, letter] : entries) {
            if (!is_wire_of(circuit, wire) || letter < 1 || letter > 3) {
                raise(PyExc_ValueError,
                      "a check's entries must be (wire, letter) pairs on the wires of the picker's circuit, with "
                      "letter codes 1 (X), 2 (Y) or 3 (Z)");
            }
            product.update(wire, letter);
        }
    }
    return product;
}

PyObject *commit_product(PyObject *, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
    static const Signature signature{"commit_product", {"picker", "checks"}};
    return static_method(signature, args, nargs, kwnames,
                         [](InternalValue<CheckPicker> picker, std::vector<PauliEntries> checks) {
                             const CheckPicker &value = picker.value();
                             const SparsePauli product = product_on_circuit(value.circuit, checks);
                             auto [committed, energy] = engine_refusals_as_value_errors(
                                 [&] { return without_gil([&] { return scored_commit(value, product); }); });
                             Owned pair = check(PyTuple_New(2));
                             PyTuple_SET_ITEM(pair.get(), 0, make_internal_instance(std::move(committed)).release());
                             PyTuple_SET_ITEM(pair.get(), 1, to_python(energy).release());
                             return pair;
                         });
}

PyObject *rotation_safe(PyObject *, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
    static const Signature signature{"rotation_safe", {"picker", "check", "rotations"}};
    return static_method(
        signature, args, nargs, kwnames,
        [](InternalValue<CheckPicker> picker, PauliEntries check, RotationEntries rotations) {
            const CheckPicker &value = picker.value();
            const SparsePauli pauli = product_on_circuit(value.circuit, {check});
            const std::vector<PauliRotation> checked = checked_rotations(value.circuit, rotations);
            const PassingLabels passing = passing_labels(value.measured_qubits);
            return engine_refusals_as_value_errors(
                [&] { return without_gil([&] { return is_rotation_safe(value.circuit, pauli, checked, passing); }); });
        });
}

constexpr int fastcall = METH_FASTCALL | METH_KEYWORDS;

PyMethodDef functions[] = {
    {"error_generators", as_method(error_generators), fastcall,
     "error_generators(picker, noise_models, data_readout=True)\n--\n\n"
     "The error generators of the noise models on the picker's circuit, in model order: a list of\n"
     "(entries, rate), entries being ((gate, position), letter) pairs on the wires of that circuit\n"
     "(gate -1 names a qubit's input wire) and the error acting with probability (1 - exp(-2 rate)) / 2.\n"
     "With data_readout false, readout noise flips only the checks' ancillas, whose generators come last."},
    {"sample_post_selection", as_method(sample_post_selection), fastcall,
     "sample_post_selection(picker, noise_models, nshots, seed=None, data_readout=True, parities=None, "
     "observables=None)\n--\n\n"
     "Samples nshots shots of the picker's circuit under the noise models and returns the counts\n"
     "(shots, accepted shots, logical errors among the accepted shots). A seed makes the draw\n"
     "reproducible whatever the number of threads. With data_readout false, readout noise flips only\n"
     "the checks' ancillas. parities: lists of measured qubits whose final Z parity also rejects a shot.\n"
     "observables: lists of measured qubits whose final Z parities are the logical bits counted, in place\n"
     "of the picker's own (each measured qubit)."},
    {"is_readout", as_method(is_readout), fastcall,
     "is_readout(noise_models)\n--\n\n"
     "Whether each noise model is readout noise, in order."},
    {"candidate_checks", as_method(candidate_checks), fastcall,
     "candidate_checks(picker, rotations=None)\n--\n\n"
     "Every candidate check the picker's decoder proposes on its support, each committed with the\n"
     "evaluation data's ancilla: a list of (new CheckPicker, energy, check) in the decoder's order, the\n"
     "check as ((gate, position), letter) pairs. Needs the support and the evaluation data set.\n"
     "rotations: (before_gate, axis) pairs, the rotations exp(-i a/2 P) left out of the picker's circuit,\n"
     "each acting right before gate before_gate (the number of gates: after every gate) about an axis P\n"
     "given as (qubit, letter code) pairs, letter codes 1 (X), 2 (Y) or 3 (Z). With them, only candidates\n"
     "that stay deterministic once the rotations are put back are proposed (see rotation_safe)."},
    {"commit_product", as_method(commit_product), fastcall,
     "commit_product(picker, checks)\n--\n\n"
     "Commits the product of checks of the picker's circuit, each given as ((gate, position), letter)\n"
     "pairs as candidate_checks returns them, with the evaluation data's ancilla: (new CheckPicker,\n"
     "energy). Wires and letters are checked; that the product is a check is the caller's to ensure,\n"
     "as it is for products of the candidates of one circuit."},
    {"rotation_safe", as_method(rotation_safe), fastcall,
     "rotation_safe(picker, check, rotations)\n--\n\n"
     "Whether the check, given as ((gate, position), letter) pairs as candidate_checks returns them,\n"
     "stays deterministic once the rotations, given as for candidate_checks, are put back into the\n"
     "picker's circuit: whether, at every rotation, the part of the check that passes it commutes with\n"
     "its axis. That part is the letters on wires before the rotation when the picker has measured\n"
     "qubits (the check is the identity at the input), those on wires that start after it otherwise (the\n"
     "check is a stabilizer of the input state). Products of rotation-safe checks are rotation-safe."},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef_Slot module_slots[] = {
    {0, nullptr},
};

PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT,
    "checkpicker._core",
    "Engine functions for the checkpicker package.",
    0,
    functions,
    module_slots,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

}  // namespace checkpicker::python

PyMODINIT_FUNC PyInit__core() { return PyModuleDef_Init(&checkpicker::python::module_definition); }
